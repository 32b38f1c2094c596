#pragma once
// The About window: the application's icon, name and version, the maker's
// line and website link and the copyright line, in the current theme.
// TAVOAboutWindow::show shows the one About window (440 x 380 pt, fixed,
// centred on first use), created on first use, hidden on close and reused,
// with fresh content on every call. Main thread only.
#include <QWidget>

namespace orv {

class TAVOAboutView : public QWidget {
    Q_OBJECT
public:
    explicit TAVOAboutView(QWidget* parent = nullptr);
};

namespace TAVOAboutWindow {

void show();
QWidget* window();  // null before the first show

}  // namespace TAVOAboutWindow

}  // namespace orv
