#pragma once

#include "files/host_commands.h"

#include <QUrl>

namespace tovasco::host {

// Reveals files through the desktop's file manager (D-Bus
// org.freedesktop.FileManager1.ShowItems), falling back to opening the folder.
class SystemOpener final : public engine::HostOpener {
public:
    void revealItemInFolder(const QString& path) override;
};

// Whether a link clicked in the program opens in the system's default handler:
// HTTP and HTTPS addresses, "mailto:" and "tel:".
bool isExternalLink(const QUrl& url);
// Opens such a link; other addresses are refused. Returns whether it opened.
bool openExternalLink(const QUrl& url);

}  // namespace tovasco::host
