// What kordatad answers on each path of wire.h: the methods allowed, the queries as a POST body
// or a GET parameter, the documents with their ranges, the rescan. The meaning of a request is
// the service's (service.h) and the documents' (documents.h); this is the HTTP around them.
// Any thread; the HTTP server calls it from its workers.
#pragma once

#include "engine/server/httpserver.h"
#include "engine/server/service.h"

namespace kordata::server {

void route(DataService& service, const HttpRequest& req, HttpResponse& res);

} // namespace kordata::server
