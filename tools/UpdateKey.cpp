// The maker's update list key tool: makes the product's key pair, shows its public half, writes the
// payload that offers a release's installer, and signs update lists.
//
//   kwt7_update_key keygen <secret-key-file>
//   kwt7_update_key public <secret-key-file>
//   kwt7_update_key release
//   kwt7_update_key payload <notes-file> <installer-file> <payload.json>
//   kwt7_update_key sign <secret-key-file> <payload.json> [<update-list.json>]

#include "UpdateSigning.h"

#include <client/update/UpdateBuildConfig.h>
#include <client/update/UpdateChecker.h>
#include <client/update/UpdateManifest.h>
#include <units/tamberlo/TamberloUnit.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

using namespace kelderwick::update;

namespace
{
// Each failure prints one sentence prefixed with the tool's name and returns 1, which main passes
// on as the exit status; usage returns 2.
int fail (const juce::String& sentence)
{
    std::fprintf (stderr, "kwt7_update_key: %s\n", sentence.toRawUTF8());
    return 1;
}

int usage()
{
    std::fprintf (stderr, "usage: kwt7_update_key keygen <secret-key-file>\n"
                          "       kwt7_update_key public <secret-key-file>\n"
                          "       kwt7_update_key release\n"
                          "       kwt7_update_key payload <notes-file> <installer-file> <payload.json>\n"
                          "       kwt7_update_key sign <secret-key-file> <payload.json> [<update-list.json>]\n");
    return 2;
}

// Relative paths are resolved from the working directory; an absolute one is used as it stands.
juce::File argumentFile (const char* argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}

// A secret key inside a work tree is one "git add" away from being published.
bool insideWorkTree (const juce::File& file)
{
    // Walks every parent up to, but not including, the root; a .git file counts as well as a
    // directory, since only its existence is tested.
    for (auto dir = file.getParentDirectory(); ! dir.isRoot(); dir = dir.getParentDirectory())
        if (dir.getChildFile (".git").exists())
            return true;

    return false;
}

// Prints the same key twice: as one hex string, and as a brace list of two-digit bytes (10 as
// 0x0a) for pasting as a constant.
void printPublicKey (const PublicKey& key)
{
    juce::StringArray bytes;

    for (auto byte : key)
        bytes.add ("0x" + juce::String::toHexString ((int) byte).paddedLeft ('0', 2));

    std::printf ("public key: %s\n", signing::toHex (key.data(), key.size()).toRawUTF8());
    std::printf ("as a constant: {%s}\n", bytes.joinIntoString (", ").toRawUTF8());
}

// Only the seed is stored, and the whole key pair is derived from it; a file whose text is not a
// 32-byte hex seed gives no value.
std::optional<signing::KeyPair> readKeys (const juce::File& file)
{
    if (auto seed = signing::fromHex32 (file.loadFileAsString()))
        return signing::keyPairFromSeed (*seed);

    return std::nullopt;
}

int keygen (const juce::File& file)
{
    // The checks run in order: an existing file, a git work tree, then the parent directory;
    // O_EXCL below also refuses a file that appears after the first check.
    if (file.exists())
        return fail (file.getFullPathName() + " already exists; choose another path, or remove it yourself.");

    if (insideWorkTree (file))
        return fail ("You asked to write the secret key inside a git work tree; choose a path outside every "
                     "repository.");

    if (! file.getParentDirectory().createDirectory())
        return fail ("You cannot create " + file.getParentDirectory().getFullPathName() + ".");

    const auto keys = signing::newKeyPair();
    const auto text = signing::toHex (keys.seed.data(), keys.seed.size()) + "\n";

    // Readable by its owner only, and never over an existing file.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

    if (fd < 0)
        return fail ("You cannot create " + file.getFullPathName() + ".");

    // A short write counts as a failure, just as an error does.
    const auto written = ::write (fd, text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto closed = ::close (fd) == 0;

    if (written != (ssize_t) text.getNumBytesAsUTF8() || ! closed)
        return fail ("The secret key could not be written to " + file.getFullPathName() + ".");

    // Only the public half is printed; the seed stays in the file.
    printPublicKey (keys.publicKey);
    std::printf ("secret key: %s (keep it out of every repository)\n", file.getFullPathName().toRawUTF8());
    return 0;
}

int showPublic (const juce::File& keyFile)
{
    const auto keys = readKeys (keyFile);

    if (! keys)
        return fail (keyFile.getFullPathName() + " holds no secret key; give the file keygen wrote.");

    printPublicKey (keys->publicKey);
    return 0;
}

// This build's release: the product record's key, name and version, and the file name under which
// the update checker saves its installer for this platform.
struct ThisRelease
{
    juce::String productKey, name, version, installerName;
};

// A version that does not parse leaves installerName empty, which showRelease and writePayload
// both treat as an error.
ThisRelease thisRelease()
{
    const auto product = tamberlo::makeUnit().product;
    const auto version = Version::parse (product.version);
    return { product.codeName, product.fullName, product.version,
             version ? UpdateChecker::installerFileName (product.codeName, *version, buildPlatformKey) : "" };
}

// What the packaging script names its files after.
int showRelease()
{
    const auto release = thisRelease();

    if (release.installerName.isEmpty())
        return fail ("This build's version, " + release.version + ", is not a version number; correct it.");

    // One key=value line each, for the packaging script to read.
    std::printf ("product=%s\nversion=%s\ninstaller=%s\nwebsite=%s\n", release.name.toRawUTF8(),
                 release.version.toRawUTF8(), release.installerName.toRawUTF8(), makerWebsite);
    return 0;
}

// The notes as the card shows them: the lines of a paragraph joined, paragraphs apart.
juce::String notesText (const juce::File& file)
{
    // Lines are trimmed and joined with one space, and any run of blank lines ends a paragraph:
    // "a", "  b", "", "", "c" gives "a b", a blank line, then "c".
    juce::StringArray paragraphs;
    juce::String paragraph;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        if (line.trim().isNotEmpty())
            paragraph << (paragraph.isEmpty() ? "" : " ") << line.trim();
        else if (paragraph.isNotEmpty())
            paragraphs.add (std::exchange (paragraph, {}));
    }
    if (paragraph.isNotEmpty())
        paragraphs.add (paragraph);
    return paragraphs.joinIntoString ("\n\n");
}

// The payload of an update list offering this release's installer for this platform, from the
// maker's download folder, with the notes shown before the download.
int writePayload (const juce::File& notesFile, const juce::File& installer, const juce::File& payloadFile)
{
    const auto release = thisRelease();

    if (! notesFile.existsAsFile())
        return fail ("You gave " + notesFile.getFullPathName() + " as the release notes, but there is no such file.");

    // The name must be the one the checker saves under, because the download URL is built from it;
    // a version that does not parse also fails here, since the given name is never empty.
    if (installer.getFileName() != release.installerName)
        return fail ("You gave " + installer.getFileName() + " as the installer, but the update checker saves it as " +
                     release.installerName + "; give that file.");

    // An empty digest means the installer could not be read.
    const auto sha256 = UpdateChecker::sha256Of (installer);

    if (sha256.isEmpty())
        return fail ("You cannot read " + installer.getFullPathName() + ".");

    // Each DynamicObject is owned by the var it is wrapped in, so none is deleted here; root takes
    // hold of the top object before any property is set.
    auto* platform = new juce::DynamicObject();
    platform->setProperty ("url", juce::String ("https://") + updateServerHost + installerDownloadPath +
                                      release.installerName);
    platform->setProperty ("size", installer.getSize());
    platform->setProperty ("sha256", sha256);

    auto* platforms = new juce::DynamicObject();
    platforms->setProperty (buildPlatformKey, juce::var (platform));

    auto* product = new juce::DynamicObject();
    product->setProperty ("name", release.name);
    product->setProperty ("version", release.version);
    product->setProperty ("notes", notesText (notesFile));
    product->setProperty ("page", makerWebsite);
    product->setProperty ("platforms", juce::var (platforms));

    auto* products = new juce::DynamicObject();
    products->setProperty (release.productKey, juce::var (product));

    auto* payload = new juce::DynamicObject();
    const juce::var root (payload);
    payload->setProperty ("schema", 1);
    // The issue time is the current time in ISO 8601 with its divider characters.
    payload->setProperty ("issued", juce::Time::getCurrentTime().toISO8601 (true));
    // The list allows the update server's host and no other.
    payload->setProperty ("allowed_hosts", juce::Array<juce::var> { updateServerHost });
    payload->setProperty ("products", juce::var (products));

    const auto text = juce::JSON::toString (root) + "\n";
    const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    // Signed with a throwaway key only to run the plug-in's own reader over it.
    const auto check = signing::newKeyPair();
    // Signing and opening happen before anything is written, so a payload the reader refuses
    // leaves payloadFile untouched.
    const auto opened = openManifest (signing::signList (bytes, check), check.publicKey, false);

    if (opened.refusal != Refusal::None)
        return fail ("The plug-in would refuse this payload (" + opened.why + ").");

    // Written as UTF-8 without header bytes, with lines ending in "\n".
    if (! payloadFile.replaceWithText (text, false, false, "\n"))
        return fail ("You cannot write " + payloadFile.getFullPathName() + ".");

    return 0;
}

int sign (const juce::File& keyFile, const juce::File& payloadFile, const juce::File* listFile)
{
    const auto keys = readKeys (keyFile);

    if (! keys)
        return fail (keyFile.getFullPathName() + " holds no secret key; give the file keygen wrote.");

    juce::MemoryBlock payload;

    if (! payloadFile.loadFileAsData (payload))
        return fail ("You cannot read " + payloadFile.getFullPathName() + ".");

    // The payload's bytes are signed as read, not re-serialised, so the list carries exactly the
    // file's content.
    const auto list = signing::signList (payload, *keys);

    // Publishing a list the plug-in refuses would leave every user without updates.
    const auto opened = openManifest (list, keys->publicKey, false);

    if (opened.refusal != Refusal::None)
        return fail ("The plug-in would refuse this list (" + opened.why + "); correct the payload.");

    // Any key opens its own list in the check above, so this only warns, and the list is still
    // written.
    if (keys->publicKey != makerPublicKey)
        std::fprintf (stderr, "kwt7_update_key: note: this is not the product's key, so released builds will "
                              "refuse the list.\n");

    // With no list file given, the signed list goes to standard output.
    if (listFile == nullptr)
    {
        std::fputs (list.toRawUTF8(), stdout);
        return 0;
    }

    if (! listFile->replaceWithText (list, false, false, "\n"))
        return fail ("You cannot write " + listFile->getFullPathName() + ".");

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Each command needs its exact argument count; anything else prints the usage.
    const juce::String command = argc > 1 ? argv[1] : "";

    if (command == "keygen" && argc == 3)
        return keygen (argumentFile (argv[2]));

    if (command == "public" && argc == 3)
        return showPublic (argumentFile (argv[2]));

    if (command == "release" && argc == 2)
        return showRelease();

    if (command == "payload" && argc == 5)
        return writePayload (argumentFile (argv[2]), argumentFile (argv[3]), argumentFile (argv[4]));

    if (command == "sign" && (argc == 4 || argc == 5))
    {
        // listFile lives until sign returns, so the pointer passed to it stays valid.
        const auto listFile = argc == 5 ? argumentFile (argv[4]) : juce::File();
        return sign (argumentFile (argv[2]), argumentFile (argv[3]), argc == 5 ? &listFile : nullptr);
    }

    return usage();
}
