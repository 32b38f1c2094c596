/*
 * Builds the top bar's zoom control as a row of a minus button, a percentage label and a plus
 * button. The buttons only write the shared settings through TAZoom::zoomOut and zoomIn and never
 * touch the label. The label changes only through refresh, which runs at construction and whenever
 * the settings report a change of the zoom key. The percentage therefore follows the stored value
 * whichever control changed it.
 */
#include "widgets/ZoomControl.h"

#include "chromekit/ChromeZoom.h"
#include "widgets/OrbButton.h"
#include "widgets/TAVOSettings.h"
#include "widgets/TAZoom.h"
#include "widgets/ThemedLabel.h"

#include <QHBoxLayout>

namespace orv {

using namespace tapaint;

ZoomControl::ZoomControl(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    followLayoutPoints(this, row, 6, {});
    smaller_ = new OrbButton(QStringLiteral("minus.magnifyingglass"), 22, false, std::nullopt, smallerHelp,
                             [] { TAZoom::zoomOut(TAVOSettings::shared()); }, this);
    percent_ = new ThemedLabel(QString(), TextStyle{11, QFont::Bold, TextStyle::Design::monospaced, 0}, ThemeRole::text, this);
    // A fixed 40 pt centred column keeps the buttons from shifting as the text changes, for
    // instance from 85% to 100%.
    percent_->setFixedWidthPt(40);
    percent_->setAlignment(Qt::AlignCenter);
    bigger_ = new OrbButton(QStringLiteral("plus.magnifyingglass"), 22, false, std::nullopt, biggerHelp,
                            [] { TAZoom::zoomIn(TAVOSettings::shared()); }, this);
    row->addWidget(smaller_, 0, Qt::AlignVCenter);
    row->addWidget(percent_, 0, Qt::AlignVCenter);
    row->addWidget(bigger_, 0, Qt::AlignVCenter);
    connect(&TAVOSettings::shared(), &TAVOSettings::changed, this, [this](const QString& key) {
        if (key == TAVOSettings::zoomKey) refresh();
    });
    refresh();
}

QString ZoomControl::percentText() const { return percent_->text(); }

void ZoomControl::refresh() {
    // The whole-number percentage of the stored value plus a percent sign; an absent key reaches
    // percentShown as an empty optional.
    percent_->setText(QString::number(TAZoom::percentShown(TAVOSettings::shared().storedZoom())) + QLatin1Char('%'));
}

}  // namespace orv
