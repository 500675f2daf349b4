/*
 * Posts request bodies to a loopback server through one libcurl easy handle, kept for the client's
 * life so that its connection can be used again. The constructor sets the options common to all
 * calls, and post() changes only the URL and body before each transfer.
 */
#include "bench/remote-scale/prototypes.h"

#include "engine/wire.h"

#include <curl/curl.h>

namespace bench {

struct CurlClient::Impl {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string base, reply;

    static std::size_t collect(char* data, std::size_t size, std::size_t n, void* self) {
        static_cast<Impl*>(self)->reply.append(data, size * n);
        // Returning fewer bytes than were given would make libcurl abort the transfer.
        return size * n;
    }
};

CurlClient::CurlClient(int port) : m(std::make_unique<Impl>()) {
    // A static local, so the global setup runs once even when several threads construct clients.
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)global;
    m->easy = curl_easy_init();
    m->base = "http://127.0.0.1:" + std::to_string(port);
    m->headers = curl_slist_append(nullptr, "Content-Type: application/x-kordata");
    // No "Expect: 100-continue" round trip before a body, as our client sends none.
    m->headers = curl_slist_append(m->headers, "Expect:");
    curl_easy_setopt(m->easy, CURLOPT_HTTPHEADER, m->headers);
    curl_easy_setopt(m->easy, CURLOPT_WRITEFUNCTION, &Impl::collect);
    curl_easy_setopt(m->easy, CURLOPT_WRITEDATA, m.get());
    curl_easy_setopt(m->easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(m->easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m->easy, CURLOPT_TIMEOUT_MS, 15000L);
}

CurlClient::~CurlClient() {
    curl_slist_free_all(m->headers);
    curl_easy_cleanup(m->easy);
}

bool CurlClient::post(const char* path, const std::string& body) {
    std::string url = m->base + path;
    curl_easy_setopt(m->easy, CURLOPT_URL, url.c_str());
    // libcurl keeps this pointer without copying, so body must outlive the transfer; the explicit
    // size lets it hold zero bytes.
    curl_easy_setopt(m->easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(m->easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    // Otherwise an earlier reply would pass the check for an empty one.
    m->reply.clear();
    long status = 0;
    return curl_easy_perform(m->easy) == CURLE_OK &&
           curl_easy_getinfo(m->easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
           status == 200 && !m->reply.empty();
}

} // namespace bench
