#pragma once
// ChromeContainer: the common part of ChromePanel and ChromeWell: one content
// widget in a layout, and a layer painted over the content (a bezel, a rim)
// that clicks pass through. Main thread only.
#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace orv {

class ChromeContainer : public QWidget {
    Q_OBJECT
public:
    QWidget* content() const { return content_; }
    // Replaces the content (the previous one is deleted); null for none.
    void setContent(QWidget* content);

protected:
    // The content is laid out inside `margins`.
    ChromeContainer(QMargins margins, QWidget* parent);
    // Paints above the content, in the container's coordinates.
    virtual void paintOverlay(QPainter& p) = 0;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    friend class ChromeContainerOverlay;
    QPointer<QWidget> content_;
    QWidget* overlay_ = nullptr;
};

}  // namespace orv
