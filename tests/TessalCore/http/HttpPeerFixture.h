#pragma once

#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/http/NetworkError.h"
#include "tests/support/HttpPeer.h"

#include <gtest/gtest.h>

#include <functional>

// A client that trusts the private Apache's test CA, for tests of suites
// named HttpPeer*, which CTest runs with the HttpPeer fixture.
class HttpPeerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!peer.isRunning())
            GTEST_FAIL() << qPrintable(peer.failure());
        client = std::make_unique<HttpClient>(HttpClient::Configuration{peer.caCertificate()});
    }

    static HttpRequest request(QUrl url, QByteArray method = "GET")
    {
        HttpRequest request;
        request.method = std::move(method);
        request.url = std::move(url);
        return request;
    }

    // The response and its whole body.
    std::pair<HttpResponse, QByteArray> fetch(const HttpRequest& request)
    {
        HttpBufferSink sink;
        HttpResponse response = client->send(request, sink);
        return {response, sink.take()};
    }

    // The NetworkError that sending request throws.
    NetworkError failure(const HttpRequest& request, HttpClient* through = nullptr)
    {
        HttpBufferSink sink;
        try {
            (through ? through : client.get())->send(request, sink);
        } catch (const NetworkError& error) {
            return error;
        }
        ADD_FAILURE() << "the request succeeded";
        return NetworkError(NetworkError::Code::invalidRequest, QString());
    }

    HttpCredentials credentials(const QUrl& url) const
    {
        return HttpCredentials::forUrl(url, test::HttpPeer::user(), test::HttpPeer::password());
    }

    test::HttpPeer& peer = test::HttpPeer::shared();
    std::unique_ptr<HttpClient> client;
};
