/*
 * Opens the kit's credit URL through the shared editor model's host when there is one, otherwise
 * through QDesktopServices.
 */
#include "shell/Desktop.h"

#include <QDesktopServices>

#include "editor/EditorModel.h"
#include "widgets/TAVOKitHost.h"

namespace orv::Desktop {

void openMakerWebsite() {
    const QUrl& url = TAVOKitHost::creditURL();
    if (EditorModel* m = EditorModel::shared()) m->host().openWebAddress(url.toString().toStdString());
    else QDesktopServices::openUrl(url);
}

}  // namespace orv::Desktop
