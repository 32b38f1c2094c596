#pragma once
// The Help page's line markup, parsed into the blocks the page paints.
// One line per block: "## " starts a heading, "• " (U+2022 and a space) a
// bullet, any other non-empty line is a paragraph; empty lines only separate.
// Lines are trimmed of horizontal white space first. Nothing else is markup.
#include <QList>
#include <QString>
#include <QStringView>

namespace orv {

struct HelpBlock {
    enum class Kind { heading, bullet, paragraph };
    Kind kind = Kind::paragraph;
    QString text;  // without the "## " or "• " marker; shown as plain text
    friend bool operator==(const HelpBlock&, const HelpBlock&) = default;
};

namespace HelpMarkup {

// The body's blocks in line order.
QList<HelpBlock> blocks(QStringView body);

}  // namespace HelpMarkup
}  // namespace orv
