// What Qt 5 looks at when it brings its platform up, looked at first: Qt ends
// the process with an abort and six lines of its own when none of the
// platforms it tries can start.
#include "mfc/display.h"

#include "toolkit_start.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPluginLoader>
#include <QStaticPlugin>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace mfc {
namespace {

// X11, the default platform of Debian's Qt 5, and the interface platform
// plugins offer.
constexpr char kX11[] = "xcb";
constexpr char kPlatformInterface[] = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface";

bool OffersPlatform(const QJsonObject& metaData, const QString& name) {
    if (!metaData.value(QStringLiteral("IID")).toString().startsWith(kPlatformInterface)) {
        return false;
    }
    const QJsonArray keys = metaData.value(QStringLiteral("MetaData"))
                                .toObject()
                                .value(QStringLiteral("Keys"))
                                .toArray();
    for (const QJsonValue& key : keys) {
        if (key.toString().compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Where Qt looks for platform plugins: the folder QT_QPA_PLATFORM_PLUGIN_PATH
// names, then "platforms" in each library path. A plugin's metadata is read
// from its file without loading it.
bool HasPlatformPlugin(const std::string& name) {
    const QString wanted = QString::fromStdString(name);
    for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins()) {
        if (OffersPlatform(plugin.metaData(), wanted)) {
            return true;
        }
    }
    QStringList folders;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty()) {
        folders << own;
    }
    for (const QString& path : QCoreApplication::libraryPaths()) {
        folders << path + QStringLiteral("/platforms");
    }
    for (const QString& folder : folders) {
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            const QPluginLoader loader(file.absoluteFilePath());
            if (OffersPlatform(loader.metaData(), wanted)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

namespace detail {

std::vector<std::string> PlatformNames() {
    // A Wayland desktop session puts Wayland first, with the default after it;
    // QT_QPA_PLATFORM replaces both.
    QByteArray list = kX11;
    if (qgetenv("XDG_SESSION_TYPE") == "wayland") {
        list = QByteArrayLiteral("wayland;") + kX11;
    }
    if (const QByteArray asked = qgetenv("QT_QPA_PLATFORM"); !asked.isEmpty()) {
        list = asked;
    }
    std::vector<std::string> names;
    for (const QByteArray& entry : list.split(';')) {
        // "name:argument:..."
        names.push_back(entry.split(':').first().toLower().toStdString());
    }
    return names;
}

} // namespace detail

std::string ToolkitStartProblem() {
    std::string reasons;
    for (const std::string& name : detail::PlatformNames()) {
        std::string problem;
        if (!HasPlatformPlugin(name)) {
            problem = "cannot start on platform \"" + name + "\": the toolkit has no plugin for it";
        } else if (name == kX11) {
            problem = detail::X11DisplayProblem();
        }
        if (problem.empty()) {
            return {};
        }
        reasons += (reasons.empty() ? "" : "; ") + problem;
    }
    return reasons;
}

} // namespace mfc
