/*
 * Opens one HTTP request at a time for the update worker and reads its reply either into memory or
 * into a file. open builds the WebInputStream under the lock, connects, and turns a failed
 * connection, a stream error or any status but 200 into an error text. get and download then read
 * from the stream that open left in place, and release it when they stop. The cancelled flag is
 * shared with cancel(), which any thread may call; nothing in this file lowers it again, so every
 * later open refuses at once.
 */
#include "UpdateConnection.h"

namespace kelderwick::update
{

namespace
{
    const juce::String noAnswer { "no answer from the update server (are you online?)" };
}

void Connection::release()
{
    const juce::ScopedLock sl (lock);
    stream.reset();
}

void Connection::cancel()
{
    // The flag is raised before the lock is taken, so an open or a read loop between steps sees it
    // even when there is no stream yet to interrupt.
    cancelled.exchange (true);
    const juce::ScopedLock sl (lock);
    if (stream != nullptr)
        stream->cancel();
}

bool Connection::open (const juce::String& url, const juce::String& extraHeaders, Got& got)
{
    if (cancelled.load())
    {
        got.error = "cancelled";
        return false;
    }

    juce::WebInputStream* opening = nullptr;
    {
        const juce::ScopedLock sl (lock);
        stream = std::make_unique<juce::WebInputStream> (juce::URL (url), false);
        stream->withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (0);
        if (extraHeaders.isNotEmpty())
            stream->withExtraHeaders (extraHeaders);
        // A cancel that came after the check above, but before this stream existed, had nothing to
        // interrupt. Cancelling the new stream here keeps connect() from waiting out the whole 20
        // s time-out.
        if (cancelled.load())
            stream->cancel();
        // connect() runs on this pointer outside the lock, so cancel() can take the lock and
        // interrupt it while it blocks. The stream stays owned by the member until release().
        opening = stream.get();
    }

    // connect() blocks; cancel() may interrupt it from another thread under the lock.
    const auto connected = opening->connect (nullptr);
    if (! connected)
    {
        got.status = 0;
        got.error = cancelled.load() ? "cancelled" : noAnswer;
        release();
        return false;
    }

    // Redirects are not followed, so a 301 or 302 reaches this point as a plain status and is
    // refused like any other answer but 200.
    got.status = opening->getStatusCode();
    if (cancelled.load())
        got.error = "cancelled";
    else if (opening->isError())
        got.error = noAnswer;
    else if (got.status != 200)
        got.error = "the update server answered " + juce::String (got.status);

    if (got.error.isNotEmpty())
    {
        release();
        return false;
    }
    return true;
}

Connection::Got Connection::get (const juce::String& url, size_t maxBytes)
{
    Got got;
    if (! open (url, "Cache-Control: no-cache\r\n", got))
        return got;

    juce::HeapBlock<char> chunk (16384);
    while (! cancelled.load())
    {
        const auto read = stream->read (chunk.get(), 16384);
        if (read <= 0)
            break;
        got.body.append (chunk.get(), (size_t) read);
        // The limit is tested after appending, so a refused body can hold up to one 16384-byte
        // chunk more than maxBytes.
        if (got.body.getSize() > maxBytes)
        {
            got.error = "the reply was too large";
            break;
        }
    }
    release();
    // A cancel replaces any earlier error, including the size error.
    if (cancelled.load())
        got.error = "cancelled";
    return got;
}

Connection::Got Connection::download (const juce::String& url, const juce::File& file, juce::int64 expectedSize,
                                      const std::function<bool (juce::int64)>& progress)
{
    Got got;
    if (! open (url, {}, got))
        return got;

    // FileOutputStream appends to an existing file, so the old one is deleted first and writing
    // starts from zero bytes.
    file.deleteFile();
    juce::FileOutputStream out (file, 16384);
    if (! out.openedOk())
    {
        release();
        got.error = "could not write to " + file.getParentDirectory().getFullPathName();
        return got;
    }

    juce::HeapBlock<char> chunk (65536);
    juce::int64 received = 0;
    while (! cancelled.load())
    {
        const auto read = stream->read (chunk.get(), 65536);
        if (read <= 0)
            break;
        received += read;
        // The count is checked before the write, so the file never grows past the listed size. For
        // example, with expectedSize 100000, the second 65536-byte chunk makes received 131072,
        // and none of that chunk is written.
        if (received > expectedSize)
        {
            got.error = "the download is larger than the update list says";
            break;
        }
        if (! out.write (chunk.get(), (size_t) read))
        {
            got.error = "could not write the download (is the disk full?)";
            break;
        }
        // Stopping through the shared flag makes the result read "cancelled", the same as a cancel
        // from another thread.
        if (progress && ! progress (received))
            cancelled.store (true);
    }
    out.flush();
    release();

    if (cancelled.load())
        got.error = "cancelled";
    else if (got.error.isEmpty() && received != expectedSize)
        got.error = "the download stopped part way (" + juce::String (received) + " of " + juce::String (expectedSize) +
                    " bytes)";
    return got;
}

} // namespace kelderwick::update
