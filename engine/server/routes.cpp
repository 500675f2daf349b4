/*
 * Picks a handler by path, checks the method and fills in the response it was handed, keeping
 * nothing between requests. The query paths go through serveQuery, which finds the query's bytes
 * and hands them to the service, and setBinary turns the resulting Reply into HTTP. A document
 * takes another way: its name and range syntax are checked before the file is opened, and the open
 * descriptor then becomes the source of the body. A rescan leaves the response alone and answers
 * later through an object of its own.
 */
#include "engine/server/routes.h"

#include "engine/server/documents.h"
#include "engine/wire.h"
#include "plat/util.h"

#include <functional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace kordata::server {
namespace {

// A status other than 200 carries its body as plain text. Only a 200 that the service marks stable
// may be cached, so an error is not kept in place of a result.
void setBinary(HttpResponse& res, Reply reply) {
    res.status = reply.status;
    res.contentType = reply.status == 200 ? wire::CONTENT_TYPE : "text/plain";
    res.body = std::move(reply.body);
    res.source = std::move(reply.rest);
    res.callAgain = reply.later;
    res.cacheable = reply.status == 200 && reply.stable;
}

// A Range field's byte ranges: (first, last) with -1 for none, as "bytes=0-9", "bytes=5-" and
// "bytes=-3" write them; false when it is not of that form.
bool parseRanges(std::string_view text, std::vector<std::pair<long long, long long>>& out) {
    out.clear();
    if (text.size() < 6 || !plat::equalsNoCase(text.substr(0, 6), "bytes="))
        return false;
    text.remove_prefix(6);
    auto number = [](std::string_view s, long long& v) {
        // Eighteen digits at most: 999999999999999999 fits a long long, so the sum below cannot
        // overflow. Longer numbers are refused, even with leading zeros.
        if (s.empty() || s.size() > 18)
            return false;
        v = 0;
        for (char c : s) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        return true;
    };
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        // A comma at the very end leaves nothing to parse, so "bytes=0-9," is one range; an empty
        // part between two commas has no dash and fails the whole field.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t'))
            part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t'))
            part.remove_suffix(1);
        std::size_t dash = part.find('-');
        if (dash == std::string_view::npos)
            return false;
        long long first = -1, last = -1;
        // A side left out keeps its -1: "5-" gives (5, -1) and "-3" gives (-1, 3). A lone "-"
        // leaves both at -1 and is refused below.
        if (dash > 0 && !number(part.substr(0, dash), first))
            return false;
        if (dash + 1 < part.size() && !number(part.substr(dash + 1), last))
            return false;
        if ((first < 0 && last < 0) || (first >= 0 && last >= 0 && last < first))
            return false;
        out.emplace_back(first, last);
    }
    return !out.empty();
}

// The bytes a range asks for of a file of size bytes; false when it cannot be served.
bool byteRange(std::pair<long long, long long> range, std::uint64_t size, std::uint64_t& offset,
               std::uint64_t& length) {
    auto [first, last] = range;
    if (size == 0)
        return false;
    // Of 10 bytes, "-3" gives offset 7 and length 3; "-20" is cut to the whole file, and "-0" asks
    // for nothing and fails.
    if (first < 0) { // the last `last` bytes
        if (last <= 0)
            return false;
        length = std::min<std::uint64_t>(static_cast<std::uint64_t>(last), size);
        offset = size - length;
        return true;
    }
    if (static_cast<std::uint64_t>(first) >= size)
        return false;
    offset = static_cast<std::uint64_t>(first);
    // The end is inclusive and cut to the file: of 10 bytes, "5-" and "5-99" both end at 9, which
    // makes 5 bytes. An empty file was refused above, so size - 1 cannot wrap.
    std::uint64_t end = last < 0 ? size - 1 : std::min<std::uint64_t>(last, size - 1);
    length = end - offset + 1;
    return true;
}

void serveDocument(DataService& service, const HttpRequest& req, HttpResponse& res) {
    // Comes before the checks, so that refused requests are counted too.
    service.counted();
    std::vector<std::pair<std::string, std::string>> params;
    std::string name;
    int names = 0;
    // A query that does not parse leaves names at 0, and a repeated name makes it 2; both get the
    // 400 below, so no choice is made between two names.
    if (parseQuery(req.query, params))
        for (auto& [key, value] : params)
            if (key == "name") {
                ++names;
                name = std::move(value);
            }
    if (names != 1) {
        res.text(400, "one document name is needed\n");
        return;
    }
    // One range at most: a list of ranges could ask for the same bytes many times over.
    std::vector<std::pair<long long, long long>> ranges;
    std::string_view rangeField = req.field("Range");
    // An absent or empty field leaves ranges empty, and the whole file is sent with the response's
    // status untouched.
    if (!rangeField.empty() && !parseRanges(rangeField, ranges)) {
        res.text(416, "range not satisfiable\n");
        return;
    }
    if (ranges.size() > 1) {
        res.text(416, "one range at most\n");
        return;
    }
    DocumentFile file = openDocument(service.discs(), name);
    switch (file.status()) {
    case DocumentFile::Status::OPENED:
        break;
    case DocumentFile::Status::BAD_NAME:
        res.text(400, "not a document name\n");
        return;
    case DocumentFile::Status::OUTSIDE:
        res.text(403, "outside the disc\n");
        return;
    case DocumentFile::Status::MISSING:
        res.text(404, "no such document\n");
        return;
    }
    std::uint64_t size = file.size(), offset = 0, length = size;
    if (!ranges.empty()) {
        if (!byteRange(ranges.front(), size, offset, length)) {
            res.fields.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            res.text(416, "range not satisfiable\n");
            return;
        }
        res.status = 206;
        // byteRange gives a length of at least 1, so the last position does not fall before the
        // first: offset 7 and length 3 of 10 read "bytes 7-9/10".
        res.fields.emplace_back("Content-Range", "bytes " + std::to_string(offset) + "-" +
                                                     std::to_string(offset + length - 1) + "/" +
                                                     std::to_string(size));
    }
    res.fields.emplace_back("Accept-Ranges", "bytes");
    struct stat st {};
    // Asks the open descriptor, not the path, so the time is that of the file being sent even if
    // the path was replaced meanwhile. If it fails, the document still goes out, but without a
    // version and not marked cacheable here.
    if (::fstat(file.fd(), &st) == 0) {
        res.cacheable = true;
        res.version = std::to_string(size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                      std::to_string(st.st_mtim.tv_nsec);
    }
    res.contentType = documentContentType(file.path());
    res.body.clear();
    // The descriptor is handed over here, so this stays after the fstat and the other uses of
    // file.
    res.source = fileBody(file.release(), offset, length);
}

// count, position, read and text: the body of a POST, or the parameter q of a GET.
void serveQuery(const HttpRequest& req, HttpResponse& res,
                const std::function<Reply(std::string_view)>& answer) {
    if (req.method == "POST") {
        setBinary(res, answer(req.body));
        return;
    }
    std::vector<std::pair<std::string, std::string>> params;
    // Points into params, which must stay unchanged until answer has returned.
    const std::string* q = nullptr;
    int count = 0;
    if (parseQuery(req.query, params))
        for (const auto& [key, value] : params)
            if (key == "q") {
                ++count;
                q = &value;
            }
    if (count != 1) {
        res.text(400, "one query is needed\n");
        return;
    }
    setBinary(res, answer(*q));
}

} // namespace

void route(DataService& service, const HttpRequest& req, HttpResponse& res) {
    using Method = std::string_view;
    // On false the 405 is already written, so callers just do nothing more. For GET and POST the
    // Allow field reads "GET, HEAD, POST".
    auto allow = [&](std::initializer_list<Method> methods) {
        for (Method m : methods)
            if (req.method == m)
                return true;
        std::string list;
        for (Method m : methods)
            list += (list.empty() ? "" : ", ") + std::string(m == "GET" ? "GET, HEAD" : m);
        res.fields.emplace_back("Allow", list);
        res.text(405, "method not allowed\n");
        return false;
    };
    std::string_view path = req.path;
    // The path is tested before the method: a known path with a wrong method gets 405, an unknown
    // one 404 whatever its method.
    if (path == wire::PATH_HEALTH) {
        if (allow({"GET"})) {
            res.contentType = "application/json";
            res.body = service.health();
        }
    } else if (path == wire::PATH_CATALOGUE) {
        if (allow({"GET"}))
            setBinary(res, service.catalogue());
    } else if (path == wire::PATH_COUNT) {
        // serveQuery calls the lambda before it returns, so capturing by reference is enough here,
        // unlike for the rescan.
        if (allow({"GET", "POST"}))
            serveQuery(req, res, [&](std::string_view b) { return service.count(b); });
    } else if (path == wire::PATH_POSITION) {
        if (allow({"GET", "POST"}))
            serveQuery(req, res, [&](std::string_view b) { return service.position(b); });
    } else if (path == wire::PATH_READ) {
        if (allow({"GET", "POST"}))
            serveQuery(req, res,
                       [&](std::string_view b) { return service.read(b, !req.memoryTight); });
    } else if (path == wire::PATH_TEXT) {
        if (allow({"GET", "POST"}))
            serveQuery(req, res, [&](std::string_view b) { return service.findText(b); });
    } else if (path == wire::PATH_RESCAN) {
        if (allow({"POST"})) {
            // Answered once the discs were looked for; the connection waits without a worker.
            std::shared_ptr<LaterReply> later = req.later(service.options().requestTime);
            // May run after route has returned, so it holds later by value and fills a response of
            // its own instead of res. A SlotLaterReply dropped without an answer sends a 503
            // itself, and only its first answer counts.
            service.rescan([later](Reply reply) {
                HttpResponse given;
                setBinary(given, std::move(reply));
                later->answer(std::move(given));
            });
        }
    } else if (path == wire::PATH_DOCUMENT) {
        if (allow({"GET"}))
            serveDocument(service, req, res);
    } else {
        res.text(404, "not found\n");
    }
}

} // namespace kordata::server
