#pragma once

#include "platform/base/Url.h"

#include <map>
#include <optional>
#include <string>

namespace platform {

// The application's bundle: its resources folder and its info dictionary.
//
// The resources folder is, in this order: $ORVANTA_RESOURCES when set;
// share/orvanta beside the bin folder of an installed program; the build tree's
// copy of the resources when it exists (a build that is run where it was made);
// the data folder of the configured installation prefix. Never the checkout's
// own resources/.
class Bundle {
public:
    static Bundle& mainBundle();

    std::string resourcePath() const;

    // The resource "name.type" ("name" when type is empty), looked up in the
    // resources folder and then in each of its immediate subfolders, in name
    // order. A name may also hold a relative path ("documents/blank.docx").
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;
    std::optional<Url> urlForResource(const std::string& name, const std::string& type) const;

    // "CFBundleName" (the product name), "CFBundleShortVersionString" (the
    // version) and "CFBundleVersion" (the build number); "" for any other key.
    std::string objectForInfoDictionaryKey(const std::string& key) const;
    const std::map<std::string, std::string>& infoDictionary() const { return info_; }

private:
    Bundle();
    std::map<std::string, std::string> info_;
};

}  // namespace platform
