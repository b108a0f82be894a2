#pragma once

#include <juce_core/juce_core.h>

#include <csignal>

#include <map>
#include <mutex>

namespace kelderwick::update::testing
{

// A small HTTP/1.0 server on the loopback address for the update checker's tests. Each path
// answers with a status, optional headers and a body; a route can stall after some bytes, as a
// dead connection does, until the server stops.
class LocalHttpServer : private juce::Thread
{
public:
    struct Route
    {
        int status = 200;
        juce::String headers; // extra lines, each ending in CR LF
        juce::MemoryBlock body;
        juce::int64 stallAfter = -1; // bytes sent before the connection goes silent; -1: never
    };

    LocalHttpServer() : juce::Thread ("test http server")
    {
        // A client that hangs up mid-body (a cancelled download) must not end the test process:
        // the framework's socket writes without MSG_NOSIGNAL.
        std::signal (SIGPIPE, SIG_IGN);
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (4000);
    }

    juce::String url (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path;
    }

    void route (const juce::String& path, Route r)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        routes[path] = std::move (r);
    }

    int requestsFor (const juce::String& path)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return counts[path];
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                continue;
            serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        juce::String request;
        char c = 0;
        while (! request.endsWith ("\r\n\r\n") && request.length() < 8192 && client.waitUntilReady (true, 2000) == 1 &&
               client.read (&c, 1, true) == 1)
            request += c;
        const auto path = request.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

        // Copied by construction: JUCE's copy assignment of an empty block passes memcpy a null.
        const auto r = [&]
        {
            const std::lock_guard<std::mutex> guard (mutex);
            ++counts[path];
            if (auto found = routes.find (path); found != routes.end())
                return found->second;
            Route missing;
            missing.status = 404;
            return missing;
        }();

        const auto reason = r.status == 200 ? "OK" : r.status == 404 ? "Not Found" : "Other";
        const auto head = "HTTP/1.0 " + juce::String (r.status) + " " + reason +
                          "\r\nContent-Length: " + juce::String ((juce::int64) r.body.getSize()) +
                          "\r\nConnection: close\r\n" + r.headers + "\r\n";
        client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());

        const auto total = (juce::int64) r.body.getSize();
        const auto sendable = r.stallAfter >= 0 ? juce::jmin (r.stallAfter, total) : total;
        juce::int64 sent = 0;
        while (sent < sendable && ! threadShouldExit())
        {
            const auto n = (int) juce::jmin ((juce::int64) 65536, sendable - sent);
            if (client.write (static_cast<const char*> (r.body.getData()) + sent, n) != n)
                return;
            sent += n;
        }
        if (r.stallAfter >= 0)
            while (! threadShouldExit())
                juce::Thread::sleep (20);
    }

    juce::StreamingSocket listener;
    std::mutex mutex;
    std::map<juce::String, Route> routes;
    std::map<juce::String, int> counts;
};

} // namespace kelderwick::update::testing
