/*
 * Builds a glass panel whose content column holds one centred label with the given name, in 12 pt
 * dim text. The stretch factor of 1 lets the label fill the column.
 */
#include "views/panels/PendingView.h"

#include <QBoxLayout>

#include "views/panels/PanelKit.h"
#include "widgets/ThemedLabel.h"

namespace orv {

PendingView::PendingView(const QString& name, QWidget* parent) : GlassPanel(18, 8, new QWidget, parent) {
    QBoxLayout* column = pointsLayout(content(), Qt::Vertical, 0);
    auto* label = new ThemedLabel(name, tapaint::TextStyle{12, QFont::Normal, tapaint::TextStyle::Design::rounded, 0},
                                  ThemeRole::dim, content());
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label, 1);
}

}  // namespace orv
