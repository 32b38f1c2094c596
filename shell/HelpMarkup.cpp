/*
 * Splits a Help body on line feeds and trims each line of horizontal spaces. Each remaining line
 * is classified by its leading marker as a heading, bullet or paragraph block, and empty lines are
 * dropped.
 */
#include "shell/HelpMarkup.h"

namespace orv::HelpMarkup {
namespace {

// Spaces, tabs and the other Unicode space separators; not line ends.
bool isHorizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QStringView trimmed(QStringView line) {
    qsizetype from = 0, to = line.size();
    while (from < to && isHorizontalSpace(line[from])) ++from;
    while (to > from && isHorizontalSpace(line[to - 1])) --to;
    return line.mid(from, to - from);
}

}  // namespace

QList<HelpBlock> blocks(QStringView body) {
    QList<HelpBlock> out;
    for (const QStringView raw : body.split(u'\n')) {
        const QStringView line = trimmed(raw);
        if (line.isEmpty()) continue;
        // The marker test runs on the trimmed line, so "  ## Title" is a heading. "##Title"
        // without the space is a paragraph and is kept whole.
        if (line.startsWith(u"## "))
            out.append({HelpBlock::Kind::heading, line.mid(3).toString()});
        else if (line.startsWith(u"• "))
            out.append({HelpBlock::Kind::bullet, line.mid(2).toString()});
        else
            out.append({HelpBlock::Kind::paragraph, line.toString()});
    }
    return out;
}

}  // namespace orv::HelpMarkup
