#pragma once
// One Help topic: a plain value identified by `id`. The body is written in
// the Help line markup (see HelpMarkup.h); keywords are searched, never shown.
#include <QString>
#include <QStringList>

namespace orv {

struct TAVOHelpTopic {
    QString id;
    QString title;
    QString body;
    QStringList keywords;
    friend bool operator==(const TAVOHelpTopic&, const TAVOHelpTopic&) = default;
};

}  // namespace orv
