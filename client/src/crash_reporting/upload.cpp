// Posting pending crash reports to the game server, on a short-lived thread.

#include <curl/curl.h>

#include <memory>
#include <thread>

#include "crash_reporting/crash_session.hpp"
#include "yeln_protocol/crash_report.hpp"
#include "engine/core/user_file.hpp"
#include "platform/panic.hpp"

namespace yeln_client::crash_reporting {

// Trailing slashes are dropped so that the joined path has exactly one: "host//" becomes
// "host/api/client/crash-report".
std::string crash_report_upload_url(std::string_view base_url) {
    while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
    return std::string(base_url) + "/api/client/crash-report";
}

namespace {

// Returning the full size tells libcurl the data was consumed; a smaller number would abort the
// transfer. Without a callback libcurl would print the reply on standard output.
std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// One POST; the status code, or none on a transport failure.
std::optional<long> post_json(CURL* curl, const std::string& url, const std::string& body) {
    // Clears the options left by the previous report but keeps live connections, so a run of
    // reports can share one.
    curl_easy_reset(curl);
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
        curl_slist_append(nullptr, "content-type: application/json"), curl_slist_free_all);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps only the pointers to the body and the header list, so both must outlive
    // curl_easy_perform. The explicit size spares it from looking for a terminating zero.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Keeps libcurl from using signals for timeouts, which do not mix with a multi-threaded
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The server's URL comes from the environment: http or https only.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_body);
    // Certificates are verified (libcurl's default); the system proxy variables apply.
    if (curl_easy_perform(curl) != CURLE_OK) return std::nullopt;
    long status = 0;
    // A completed transfer can carry any status, 404 and 500 included; the caller decides what
    // counts as success.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace

// Sends the reports one after another over one handle. Each may take up to the 10-second limit, so
// three reports to a silent server can hold the calling thread for 30 seconds.
void upload_pending_reports(const std::filesystem::path& reports_dir, const std::string& upload_url) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return;
    std::error_code ec;
    std::filesystem::directory_iterator it(reports_dir, ec), end;
    if (ec) return;
    for (; it != end; it.increment(ec)) {
        if (ec) return;
        const auto path = it->path();
        // "x.json" only: a file named ".json" has no extension.
        if (!is_report_file_name(path.filename().string())) continue;
        std::error_code fec;
        auto text = engine::read_user_file(path, REPORT_FILE_MAX_BYTES);
        if (!text) continue;
        auto report = yeln_protocol::crash_report::decode_crash_report(*text);
        if (!report) continue;  // half-written or foreign: tried again next start
        // The decoded report is encoded afresh, so the file's raw text is not what goes out.
        const auto status = post_json(curl.get(), upload_url, yeln_protocol::crash_report::encode_crash_report(*report));
        // The file is deleted only after a 2xx answer; after a transport failure or any other
        // status it stays for a later run.
        if (status && *status >= 200 && *status <= 299) std::filesystem::remove(path, fec);
    }
}

void CrashSession::upload_pending_in_background(std::string_view base_url) const {
    // Runs once per process, on the calling thread and before the worker exists, because libcurl's
    // global set-up must precede its other calls. A failure is remembered and turns later uploads
    // off too.
    static const bool curl_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!curl_ready) return;
    std::string url = crash_report_upload_url(base_url);
    std::filesystem::path dir = reports_dir_;
    try {
        // The thread owns its copies of the directory and URL and does not capture this, so the
        // session may be destroyed while the detached thread still runs.
        std::thread([dir = std::move(dir), url = std::move(url)] { upload_pending_reports(dir, url); }).detach();
    } catch (const std::system_error& e) {
        panic::panic(std::string("failed to start the crash-report upload thread: ") + e.what());
    }
}

}  // namespace yeln_client::crash_reporting
