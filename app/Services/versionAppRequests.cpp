/*
 * Asks the server for its version, reads the reply as one JSON string, and builds the installer's
 * address from the configured site host.
 */
#include "Services/versionAppRequests.h"

#include "Models/jsonread.h"
#include "Services/apiClient.h"
#include "config.h"

namespace versionAppServiceWindows {

QCoro::Task<QString> fetchUpdateVersionApp() {
    auto request = [] {
        return api::Request{.method = "GET", .path = QStringLiteral("app/version"), .headers = api::Headers::E};
    }();
    const api::Response r = co_await api::send(std::move(request));
    // Another status gives an empty string, not an error; a 200 whose body is not a JSON string
    // throws DecodeError from parseVersion.
    if (r.status != 200) co_return QString();
    co_return parseVersion(r.text());
}

QString parseVersion(const QString &text) {
    const nlohmann::json value = jsonread::parse(text);
    if (!value.is_string()) throw DecodeError("versione: atteso un testo JSON");
    return jsonread::qs(value.get<std::string>());
}

QUrl installerUrl() { return QUrl(QStringLiteral("https://%1/media/app/Fieldora.exe").arg(config().siteHost)); }

}  // namespace versionAppServiceWindows
