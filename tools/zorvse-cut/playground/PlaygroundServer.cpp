#include "PlaygroundServer.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "Assets.h"
#include "Encoding.h"
#include "PlaygroundSession.h"
#include "UploadForm.h"

namespace {

using Handler = std::function<Reply(const httplib::Request&)>;

struct Route {
    const char* method;
    const char* path;
    Handler handler;
};

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    res.set_header("Cache-Control", "no-store");
    if (!reply.untilSent) {
        res.set_content(reply.body, reply.contentType.c_str());
        return;
    }
    // Written by a provider, which the response holds, with what waits for
    // it, until the last byte is out or the connection failed.
    auto body = std::make_shared<const std::string>(reply.body);
    res.set_content_provider(
        body->size(), reply.contentType,
        [body](size_t offset, size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, length);
        },
        [held = reply.untilSent](bool) {});
}

void logRefusal(const httplib::Request& req, int status, const std::string& body) {
    std::fprintf(stderr, "zorvse-cut serve: %d %s %s %s\n", status, req.method.c_str(),
                 req.path.c_str(), body.c_str());
}

// Runs the route's handler and writes its answer, logging a refusal.
void serveRoute(const Route& r, const httplib::Request& req, httplib::Response& res) {
    const Reply reply = r.handler(req);
    if (reply.status >= 400) logRefusal(req, reply.status, reply.body);
    send(res, reply);
}

// HTTP/1.1: a request with neither Content-Length nor Transfer-Encoding has
// no body (what `curl -X POST` sends).
bool hasBody(const httplib::Request& req) {
    return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

// The page's ticket for a cut (?ticket=K), 0 without one or when malformed.
long long ticketOf(const httplib::Request& r) {
    if (!r.has_param("ticket")) return 0;
    const std::string text = r.get_param_value("ticket");
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoll(text);
}

std::vector<Route> apiRoutes(PlaygroundSession& s) {
    return {
        {"POST", "/api/upload",
         [&s](const httplib::Request& r) {
             const UploadFile f = uploadFile(r);
             if (!f.bytes) return Reply{f.status, errorJson(f.error), kJsonType, nullptr};
             return s.upload(*f.bytes, f.name, f.contentType);
         }},
        {"POST", "/api/open", [&s](const httplib::Request& r) { return s.open(r.body); }},
        {"POST", "/api/box", [&s](const httplib::Request& r) { return s.box(r.body, ticketOf(r)); }},
        {"POST", "/api/outline",
         [&s](const httplib::Request& r) { return s.outline(r.body, ticketOf(r)); }},
        {"POST", "/api/brush",
         [&s](const httplib::Request& r) { return s.brush(r.body, ticketOf(r)); }},
        {"POST", "/api/touchup", [&s](const httplib::Request& r) { return s.touchUp(r.body); }},
        {"POST", "/api/undo", [&s](const httplib::Request&) { return s.undo(); }},
        {"POST", "/api/redo", [&s](const httplib::Request&) { return s.redo(); }},
        {"POST", "/api/reset", [&s](const httplib::Request&) { return s.reset(); }},
        {"POST", "/api/cancel", [&s](const httplib::Request&) { return s.cancel(); }},
        {"GET", "/api/state", [&s](const httplib::Request&) { return s.state(); }},
        {"GET", "/api/early", [&s](const httplib::Request& r) { return s.early(ticketOf(r)); }},
        {"GET", "/api/picture", [&s](const httplib::Request&) { return s.picture(); }},
        {"GET", "/api/mask.png", [&s](const httplib::Request&) { return s.mask(); }},
        {"GET", "/api/mask.raw", [&s](const httplib::Request&) { return s.rawMask(); }},
        {"GET", "/api/cutout.png", [&s](const httplib::Request&) { return s.cutout(); }},
        {"GET", "/api/preview.png", [&s](const httplib::Request&) { return s.preview(); }},
        {"GET", "/api/outline.json", [&s](const httplib::Request&) { return s.outlineFile(); }},
    };
}

// Answers a request no route took: a wrong method on a known verb, an
// unknown verb, an oversized body, or a path with no page.
void answerUnrouted(const std::vector<Route>& routes, size_t maxUploadBytes,
                    const httplib::Request& req, httplib::Response& res) {
    std::string message;
    if (res.status == 413 &&
        req.get_header_value("Content-Type") == "application/x-www-form-urlencoded") {
        // The HTTP library keeps form bodies to a few kilobytes.
        message = "a form-encoded body is limited to a few kilobytes: send the file with its "
                  "own Content-Type (image/png, image/jpeg) or application/octet-stream";
    } else if (res.status == 413) {
        message = "the body is larger than the server's limit of " +
                  std::to_string(maxUploadBytes) + " bytes (zorvse-cut serve --max-upload)";
    } else if (res.status == 400 && req.is_multipart_form_data()) {
        // The HTTP library could not split the form into its parts.
        message =
            "the multipart form could not be read (its boundary is missing or does not "
            "match, or a part is cut short): send it as curl -F file=@photo.png does, or "
            "send the file's bytes alone";
    } else if (res.status == 404) {
        for (const Route& r : routes)
            if (req.path == r.path) {
                res.status = 405;
                res.set_header("Allow", r.method);
                message = std::string(r.path) + " takes " + r.method + ", not " + req.method;
            }
        if (message.empty())
            message = req.path.rfind("/api/", 0) == 0 ? "unknown verb '" + req.path + "'"
                                                      : "no page at '" + req.path + "'";
    } else {
        message = "the request could not be served (HTTP " + std::to_string(res.status) + ")";
    }
    res.set_content(errorJson(message), kJsonType);
    logRefusal(req, res.status, res.body);
}

// Serves a request without a body that is not a GET before the HTTP library
// reads the body it expects for such methods: it would wait for one until
// its read timeout, then refuse the request. A route gets an empty body; a
// path no route takes is answered as unrouted.
httplib::Server::HandlerResponse serveBodyless(const std::vector<Route>& routes,
                                               size_t maxUploadBytes,
                                               const httplib::Request& req,
                                               httplib::Response& res) {
    if (hasBody(req) || req.method == "GET" || req.method == "HEAD" || req.method == "OPTIONS")
        return httplib::Server::HandlerResponse::Unhandled;
    for (const Route& r : routes)
        if (req.path == r.path && req.method == r.method) {
            serveRoute(r, req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
    res.status = 404;
    answerUnrouted(routes, maxUploadBytes, req, res);
    return httplib::Server::HandlerResponse::Handled;
}

// Stops the server on SIGINT or SIGTERM, which every thread blocks and this
// one waits for.
std::thread signalWatcher(httplib::Server& server, sigset_t signals,
                          std::atomic<bool>& signalled) {
    return std::thread([&server, &signalled, signals] {
        int got = 0;
        sigwait(&signals, &got);
        signalled = true;
        server.stop();
    });
}

}  // namespace

int runPlayground(const ServeOptions& options) {
    // First of all, so that every thread started later (the server's pool)
    // inherits the mask; the library's own threads block every signal.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    PlaygroundSession session(options.images);
    if (!options.images.empty()) {
        const std::string error = session.openFile(0);
        if (!error.empty()) {
            std::fprintf(stderr, "zorvse-cut serve: %s\n", error.c_str());
            return 1;
        }
    }


    httplib::Server server;
    server.set_payload_max_length(options.maxUploadBytes);
    // The headers and the body go out in separate writes: without this the
    // body waits for the client's delayed acknowledgement, some 40 ms.
    server.set_tcp_nodelay(true);
    const std::vector<Route> routes = apiRoutes(session);
    for (const Route& r : routes) {
        auto serve = [&r](const httplib::Request& req, httplib::Response& res) {
            serveRoute(r, req, res);
        };
        if (std::string(r.method) == "GET")
            server.Get(r.path, serve);
        else
            server.Post(r.path, serve);
    }
    server.Get(R"(/([a-z.]*))", [](const httplib::Request& req, httplib::Response& res) {
        const std::string path = req.path == "/" ? "/index.html" : req.path;
        if (const WebAsset* a = findWebAsset(path)) {
            res.set_header("Cache-Control", "no-cache");
            res.set_content(reinterpret_cast<const char*>(a->data), a->size, a->contentType);
        } else {
            res.status = 404;
        }
    });
    server.set_pre_routing_handler(
        [&routes, &options](const httplib::Request& req, httplib::Response& res) {
            return serveBodyless(routes, options.maxUploadBytes, req, res);
        });
    // Called for every answer of 400 or more; those the routes wrote stand.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [&routes, &options](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            answerUnrouted(routes, options.maxUploadBytes, req, res);
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler([](const httplib::Request& req, httplib::Response& res,
                                    std::exception_ptr e) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            what = x.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content(errorJson("the server failed: " + what), kJsonType);
        logRefusal(req, 500, res.body);
    });

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host.c_str());
    } else if (!server.bind_to_port(options.host.c_str(), port)) {
        port = -1;
    }
    if (port < 0) {
        std::fprintf(stderr, "zorvse-cut serve: cannot listen on %s:%d\n", options.host.c_str(),
                     options.port);
        return 1;
    }
    std::printf("zorvse-cut serve: listening on http://%s:%d/\n", options.host.c_str(), port);
    std::fflush(stdout);

    std::atomic<bool> signalled{false};
    std::thread watcher = signalWatcher(server, signals, signalled);
    const bool listened = server.listen_after_bind();
    // Listening failed rather than a signal stopping it: wake the watcher.
    if (!signalled) pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    return listened || signalled ? 0 : 1;
}
