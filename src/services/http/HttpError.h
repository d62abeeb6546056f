#pragma once

#include "platform/base/Error.h"

namespace services::http {

// The errors of a transfer that got no usable answer, in the URL loading domain
// with its familiar codes, so callers can tell a refused connection from a
// timeout or a cancellation. Texts are fixed: no URL, header or body ever goes
// into them, since those may carry credentials.
class HttpError {
public:
    static constexpr const char* Domain = "NSURLErrorDomain";
    // Answers that arrived but were not successful use this domain, with the
    // HTTP status as the code.
    static constexpr const char* StatusDomain = "OrvantaHTTPStatusErrorDomain";

    enum Code : long {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        // No answer in time, or one that stalled: the service is not answering.
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        TooManyRedirects = -1007,
        // The service answered that what was asked for is not ready yet.
        ResourceUnavailable = -1008,
        BadServerResponse = -1011,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
        CannotCreateFile = -3000,
        CannotOpenFile = -3001,
        CannotWriteToFile = -3003,
    };

    static platform::Error make(Code code);
    // An unsuccessful answer told in words: what the status means for the
    // user, with the status and its reason phrase ("502 Bad Gateway"). For
    // answers whose body is not the service's own error (an HTML error page
    // of a proxy or a load balancer), which is never shown as it is.
    static platform::Error status(long httpStatus);
    // An unsuccessful answer in the service's own words (the message its error
    // body gives), or the plain status text when it gave none.
    static platform::Error status(long httpStatus, const std::string& serviceMessage);
    static bool isCancellation(const platform::Error& error);
};

}  // namespace services::http
