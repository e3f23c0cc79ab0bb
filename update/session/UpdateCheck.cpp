// The update session's conversation with the update server, and the cache file that keeps the product page
// between runs.
#include "update/session/UpdateSession.h"

#include "core/CoreDirectory.h"
#include "core/CoreSafeFileWriter.h"
#include "core/CoreSpecialFolders.h"
#include "framework/ProductIdentity.h"
#include "update/http/DownloadAddress.h"
#include "update/session/KeyValueReply.h"

#include <cstdio>
#include <vector>

namespace Orvel {

namespace {

const char* const kCheckPathFormat = "/update_available.php?WEB_ID=%s&VERSION=%s&INTERFACE=%s&PLATFORM=%s";
const char* const kCacheFileName = "0.cache";
const char* const kProductPageKey = "PRODUCT_PAGE";

// Collects a check reply of status 200, at most kMaxCheckReplyBytes long.
class CheckReplyReceiver : public IHttpReceiver {
public:
    // A reply without Content-Length passes, which leaves its size to the running count in onBody.
    bool onHeader(int status, const HttpHeaderList& headers) override
    {
        if (status != 200)
            return false;
        for (const auto& header : headers) {
            int64_t length;
            if (equalsNoCase(header.first, "Content-Length") &&
                !parseContentLength(header.second, static_cast<int64_t>(kMaxCheckReplyBytes), length))
                return false;
        }
        return true;
    }
    bool onBody(const char* data, size_t size) override
    {
        // A piece that would cross the limit is refused whole, so body never grows beyond
        // kMaxCheckReplyBytes.
        if (body.size() + size > kMaxCheckReplyBytes)
            return false;
        body.insert(body.end(), data, data + size);
        return true;
    }

    std::vector<char> body;
};

// A product page longer than any address we keep is not kept.
std::string boundedProductPage(CKeyValueReply& reply)
{
    std::string page = reply.getValue(kProductPageKey);
    // Cleared rather than cut, since a shortened address would name another page. Callers then see
    // the same empty text as for an absent key.
    if (page.size() > kMaxProductPageLength)
        page.clear();
    return page;
}

} // namespace

// True only when the server answers UPDATE with exactly "1"; false stands for no update and for
// every failure alike. The product page is stored and cached in both cases once a usable reply is
// in, while downloadAddress_ changes only on the way to true.
bool CUpdateSession::checkForUpdate()
{
    char version[kVersionTextCapacity];
    formatVersionText(version, sizeof(version), static_cast<int>(version_));
    std::string interfaceName, host;
    int port;
    HttpTimeouts timeouts;
    {
        // The settings are copied so that the lock is free during the request below, which may
        // take as long as its timeouts allow.
        Core::Threads::ScopedLock lock(lock_);
        interfaceName = interfaceName_;
        host = serverHost_;
        port = serverPort_;
        timeouts = checkTimeouts_;
    }
    if (host.empty())
        return false; // no update server in this build: nothing is sent

    char path[1024];
    const int length = snprintf(path, sizeof(path), kCheckPathFormat, webId_, version, interfaceName.c_str(),
                                kPlatformName);
    std::string target;
    // snprintf returns the length the whole text needs, so 1024 or more means path was cut. A cut
    // query is dropped instead of being sent with missing fields.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path) ||
        !makeRequestTarget(path, kMaxRequestTargetLength, target))
        return false;

    CheckReplyReceiver receiver;
    const HttpResult result = checkGet_.run(host, port, target, {{"User-Agent", kUserAgent}}, timeouts, receiver);
    // Leaving here keeps the product page and the cache file of an earlier check.
    if (result.outcome != HttpOutcome::Complete || result.status != 200 || receiver.body.empty())
        return false;

    CKeyValueReply reply(receiver.body.data(), static_cast<int>(receiver.body.size()));
    const std::string page = boundedProductPage(reply);
    {
        Core::Threads::ScopedLock lock(lock_);
        productPage_ = page;
    }
    // Must follow the assignment above: writeCache takes the page from the session through
    // getProductPage, not from this reply.
    writeCache();

    if (!reply.isTrue("UPDATE"))
        return false;
    std::string address = reply.getValue("URL");
    if (address.compare(0, 7, "http://") == 0)
        address.erase(0, 7);
    Core::Threads::ScopedLock lock(lock_);
    downloadAddress_ = address;
    return true;
}

std::string CUpdateSession::cacheFolder() const
{
    // The closing slash matters: writeCache and readCache append the file name directly to the
    // folder.
    const std::string subPath = std::string(kProductVendorName) + "/" + productName_ + "/";
    char folder[Core::kSpecialFolderPathCapacity];
    Core::getSpecialFolderPath(folder, sizeof(folder), Core::kSpecialFolderCommonAppData, subPath.c_str());
    return folder;
}

void CUpdateSession::writeCache()
{
    const std::string folder = cacheFolder();
    if (folder.empty())
        return;
    Core::createDirectoryChain(folder.c_str());
    const std::string page = getProductPage();
    Core::CSafeFileWriter writer;
    // Writes one "key=value" line, the form findValue reads back. commit is reached only when both
    // begin and writeText succeeded.
    if (writer.begin((folder + kCacheFileName).c_str()) && writer.writeText("%s=%s\n", kProductPageKey, page.c_str()))
        writer.commit();
}

// Every early return leaves productPage_ as it was, but a readable file without the key sets it to
// empty.
void CUpdateSession::readCache()
{
    const std::string folder = cacheFolder();
    if (folder.empty())
        return;
    FILE* file = fopen((folder + kCacheFileName).c_str(), "rb");
    if (file == nullptr)
        return;
    // One byte more than the largest cache accepted tells an oversized file apart; the zero after the text
    // ends it for the reader.
    std::vector<char> text(kMaxCacheFileBytes + 2, 0);
    const size_t size = fread(text.data(), 1, kMaxCacheFileBytes + 1, file);
    fclose(file);
    if (size > kMaxCacheFileBytes)
        return;
    CKeyValueReply reply(text.data(), static_cast<int>(size));
    const std::string page = boundedProductPage(reply);
    // Taken only now, so no other thread waits for the file access.
    Core::Threads::ScopedLock lock(lock_);
    productPage_ = page;
}

} // namespace Orvel
