#include "services/http/HttpError.h"

#include "platform/base/Localization.h"

#include <string>

namespace services::http {

namespace {

const char* englishText(HttpError::Code code)
{
    switch (code) {
    case HttpError::Cancelled: return "The request was cancelled.";
    case HttpError::BadURL: return "The address is not valid.";
    case HttpError::TimedOut: return "The request timed out.";
    case HttpError::UnsupportedURL: return "The address is not supported.";
    case HttpError::CannotFindHost: return "The server could not be found.";
    case HttpError::CannotConnectToHost: return "Could not connect to the server.";
    case HttpError::NetworkConnectionLost: return "The network connection was lost.";
    case HttpError::TooManyRedirects: return "The server redirected too many times.";
    case HttpError::ResourceUnavailable: return "The service is not ready with this yet. Try again later.";
    case HttpError::BadServerResponse: return "The server gave an answer that could not be read.";
    case HttpError::SecureConnectionFailed: return "A secure connection to the server could not be made.";
    case HttpError::ServerCertificateUntrusted: return "The server's certificate is not trusted.";
    case HttpError::CannotCreateFile: return "The file could not be created.";
    case HttpError::CannotOpenFile: return "The file could not be opened.";
    case HttpError::CannotWriteToFile: return "The file could not be written.";
    case HttpError::Unknown: break;
    }
    return "The request failed.";
}

}  // namespace

platform::Error HttpError::make(Code code)
{
    return platform::Error(Domain, code, platform::localized(englishText(code)));
}

platform::Error HttpError::status(long httpStatus)
{
    return platform::Error(StatusDomain, httpStatus,
        platform::localized("The server answered with an error.") + " (" + std::to_string(httpStatus) + ")");
}

platform::Error HttpError::status(long httpStatus, const std::string& serviceMessage)
{
    if (serviceMessage.empty())
        return status(httpStatus);
    return platform::Error(StatusDomain, httpStatus, serviceMessage);
}

bool HttpError::isCancellation(const platform::Error& error)
{
    return error.domain() == Domain && error.code() == Cancelled;
}

}  // namespace services::http
