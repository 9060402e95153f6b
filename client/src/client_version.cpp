// The client's own version, sent with every request and written into crash reports.
namespace yeln_client {
extern const char* const CLIENT_VERSION;
const char* const CLIENT_VERSION = "0.1.23";
}  // namespace yeln_client
