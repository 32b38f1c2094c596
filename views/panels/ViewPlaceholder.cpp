#include "views/panels/ViewPlaceholder.h"

#include "widgets/ThemedLabel.h"

namespace orv {

ViewPlaceholder::ViewPlaceholder(const QString& name, QWidget* parent)
    : GlassPanel(18, 12, nullptr, parent), name_(name) {
    auto* label = new ThemedLabel(name, tapaint::TextStyle{12, QFont::Bold, tapaint::TextStyle::Design::rounded, 0},
                                  ThemeRole::dim);
    label->setAlignment(Qt::AlignCenter);
    setContent(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace orv
