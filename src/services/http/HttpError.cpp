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
    case HttpError::TimedOut: return "The service is not answering. Try again later.";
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

const char* reasonPhrase(long status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 507: return "Insufficient Storage";
    default: return nullptr;
    }
}

std::string statusWords(long status)
{
    std::string code = std::to_string(status);
    if (const char* phrase = reasonPhrase(status))
        code += std::string(" ") + phrase;
    std::string meaning;
    if (status == 401 || status == 403)
        meaning = platform::localized("The service refused access to this item.");
    else if (status == 404 || status == 410)
        meaning = platform::localized("The service could not find this item.");
    else if (status == 429)
        meaning = platform::localized("The service is busy. Try again later.");
    else if (status >= 400 && status < 500)
        meaning = platform::localized("The service refused the request.");
    else if (status >= 500 && status < 600)
        meaning = platform::localized("The service had a problem of its own. Try again later.");
    else
        meaning = platform::localized("The service gave an answer that could not be used.");
    return meaning + " (" + code + ")";
}

}  // namespace

platform::Error HttpError::make(Code code)
{
    return platform::Error(Domain, code, platform::localized(englishText(code)));
}

platform::Error HttpError::status(long httpStatus)
{
    return platform::Error(StatusDomain, httpStatus, statusWords(httpStatus));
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
