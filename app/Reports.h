#pragma once
// Error and advert reports to the game server: one URL-encoded form field "content", posted
// once, without retry; the answer is ignored and nothing is logged. A report that cannot be
// sent (no HTTP client, server unreachable) is dropped silently.
#include <string>

#include "engine/loop/task.h"

namespace reports {

// The game server's error-report address: base + "/report.php".
std::string errorReportUrl();
// The game server's advert-report address: base + "/ad.php".
std::string adReportUrl();

// Posts {"content": content} to `url` and waits until the request finishes.
tavrin::Task post(std::string url, std::string content);

}  // namespace reports
