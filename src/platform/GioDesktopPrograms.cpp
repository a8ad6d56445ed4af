#include "GioDesktopPrograms.h"

#include "GLibPointers.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>

// GLib's headers name a field "signals", which Qt would otherwise take for its keyword.
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace larchwell {

namespace {

// A path, or the URI of a share that has no local folder.
GFile* fileOf(const std::string& folder) {
    return folder.starts_with('/') ? g_file_new_for_path(folder.c_str())
                                   : g_file_new_for_uri(folder.c_str());
}

std::vector<std::string> split(const char* list) {
    std::vector<std::string> items;
    if (!list)
        return items;
    std::string_view rest = list;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        if (end > 0)
            items.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return items;
}

bool launchWith(GAppInfo* program, const std::string& folder) {
    const GObjectPtr<GFile> file(fileOf(folder));
    GList files = {file.get(), nullptr, nullptr};
    const GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    GError* error = nullptr;
    const bool launched = g_app_info_launch(program, &files, context.get(), &error);
    const GErrorPtr failure(error);
    return launched;
}

// The program the desktop opens folders with.
bool openWithDefault(const std::string& folder) {
    const GObjectPtr<GAppInfo> program(g_app_info_get_default_for_type("inode/directory", FALSE));
    return program && launchWith(program.get(), folder);
}

} // namespace

GioDesktopPrograms::GioDesktopPrograms(QDBusConnection bus) : bus_(std::move(bus)) {}

std::vector<DesktopEntry> GioDesktopPrograms::entries() {
    std::vector<DesktopEntry> found;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        if (!G_IS_DESKTOP_APP_INFO(item->data))
            continue;
        auto* program = G_DESKTOP_APP_INFO(item->data);
        const char* id = g_app_info_get_id(G_APP_INFO(program));
        if (!id)
            continue;
        DesktopEntry entry;
        entry.id = id;
        entry.categories = split(g_desktop_app_info_get_categories(program));
        if (const char** types = g_app_info_get_supported_types(G_APP_INFO(program)))
            for (; *types; ++types)
                entry.mimeTypes.emplace_back(*types);
        entry.shown = g_app_info_should_show(G_APP_INFO(program));
        found.push_back(std::move(entry));
    }
    g_list_free_full(all, g_object_unref);
    return found;
}

bool GioDesktopPrograms::launch(const std::string& entryId, const std::string& folder) {
    const GObjectPtr<GDesktopAppInfo> program(g_desktop_app_info_new(entryId.c_str()));
    return program && launchWith(G_APP_INFO(program.get()), folder);
}

void GioDesktopPrograms::showFolder(const std::string& folder, std::function<void(bool)> done) {
    const GObjectPtr<GFile> file(fileOf(folder));
    const GStringPtr uri(g_file_get_uri(file.get()));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{QString::fromUtf8(uri.get())} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [folder, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // No file manager on the bus: the default program for folders.
                done(!finished->isError() || openWithDefault(folder));
            });
}

} // namespace larchwell
