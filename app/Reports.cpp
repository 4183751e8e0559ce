#include "app/Reports.h"

#include "app/Deployment.h"
#include "engine/net/net.h"
#include "engine/services/services.h"

namespace reports {

std::string errorReportUrl() {
    return Deployment::current().gameServer + "/report.php";
}

std::string adReportUrl() {
    return Deployment::current().gameServer + "/ad.php";
}

tavrin::Task post(std::string url, std::string content) {
    // Reports must never fail loudly: an error here would be reported again, without end.
    tavrin::net::HttpClient* http = tavrin::Services::current().http;
    if (!http) co_return;
    const tavrin::net::FormFields form = {{"content", std::move(content)}};
    co_await tavrin::until(http->postForm(url, form));
}

}  // namespace reports
