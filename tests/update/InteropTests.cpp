/*
 * Runs outside programs against the update code. OpenSSL makes an Ed25519 key and signs a payload
 * that openManifest must accept under the raw key cut from the DER file. The key tool named by
 * KWT7_UPDATE_KEY_TOOL must write a owner-only key file, sign only lists openManifest accepts, and
 * refuse to overwrite a key or write one inside a git work tree. ScratchFolder gives each test its
 * own temporary folder; run collects a command's success and output.
 */
#include "UpdateTestLists.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelderwick::update;
using namespace kelderwick::update::testing;

namespace
{
// A fresh folder in the temporary folder, removed afterwards.
struct ScratchFolder
{
    // A name no existing file has, so separate runs never share a folder.
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("kwt7-update-test", "", false);

    ScratchFolder() { dir.createDirectory(); }
    // Runs even when an ASSERT leaves the test early, so failed tests leave no files behind.
    ~ScratchFolder() { dir.deleteRecursively(); }
};

struct Run
{
    bool ok = false;
    juce::String output;
};

Run run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    // A program that can't start gives ok false and empty output.
    if (! process.start (command))
        return {};

    const auto output = process.readAllProcessOutput();
    // ok needs both a finish within 60 seconds and exit code 0; a timeout counts as failure.
    return { process.waitForProcessToFinish (60000) && process.getExitCode() == 0, output };
}

juce::String path (const juce::File& file)
{
    return file.getFullPathName();
}
} // namespace

// A second Ed25519 implementation signs; ours must accept, so both follow RFC 8032.
TEST (UpdateInterop, AListSignedByOpenSslVerifies)
{
    ScratchFolder scratch;
    const auto key = scratch.dir.getChildFile ("key.pem"), publicDer = scratch.dir.getChildFile ("public.der"),
               message = scratch.dir.getChildFile ("message.bin"), signature = scratch.dir.getChildFile ("sig.bin");

    const auto payload = edited ([] (auto&) {});
    // The file holds signedMessage(payload) rather than the raw payload, because those are the
    // bytes a good signature covers, as goodSignature in ManifestTests shows.
    ASSERT_TRUE (message.replaceWithData (core_detail::signedMessage (payload).getData(),
                                          core_detail::signedMessage (payload).getSize()));

    ASSERT_TRUE (run ({ "openssl", "genpkey", "-algorithm", "ed25519", "-out", path (key) }).ok)
        << "the openssl command is needed (./dev setup installs it)";
    ASSERT_TRUE (
        run ({ "openssl", "pkey", "-in", path (key), "-pubout", "-outform", "DER", "-out", path (publicDer) }).ok);
    // Ed25519 signs the message itself rather than a digest, hence -rawin.
    ASSERT_TRUE (run ({ "openssl", "pkeyutl", "-sign", "-rawin", "-inkey", path (key), "-in", path (message), "-out",
                        path (signature) })
                     .ok);

    // The DER form of an Ed25519 public key ends with the 32 raw key bytes.
    juce::MemoryBlock der, signatureBytes;
    ASSERT_TRUE (publicDer.loadFileAsData (der) && der.getSize() > 32);
    ASSERT_TRUE (signature.loadFileAsData (signatureBytes));
    PublicKey publicKey;
    // Takes the last 32 bytes: for the usual 44-byte DER form the copy starts at offset 12.
    der.copyTo (publicKey.data(), (int) (der.getSize() - 32), 32);

    const auto list = envelope (manifestFormat, base64 (payload), base64 (signatureBytes));
    const auto opened = openManifest (list, publicKey, false);
    EXPECT_EQ (opened.refusal, Refusal::None) << opened.why;
    EXPECT_EQ (opened.manifest.products.size(), 2u);
    // The same list under the test key is refused, so the acceptance above depends on the key read
    // from the DER file.
    EXPECT_EQ (openManifest (list, testKeys().publicKey, false).refusal, Refusal::BadSignature);
}

TEST (UpdateKeyTool, KeepsTheSecretKeyPrivateAndSignsListsThePlugInAccepts)
{
    ScratchFolder scratch;
    const juce::String tool = KWT7_UPDATE_KEY_TOOL;
    const auto keyFile = scratch.dir.getChildFile ("keys/update.key");

    const auto made = run ({ tool, "keygen", path (keyFile) });
    ASSERT_TRUE (made.ok) << made.output;
    // keygen prints the public key as hex on a line starting "public key: "; fromHex32 gives an
    // empty optional when that text doesn't parse.
    const auto publicKey = signing::fromHex32 (
        made.output.fromFirstOccurrenceOf ("public key: ", false, false).upToFirstOccurrenceOf ("\n", false, false));
    ASSERT_TRUE (publicKey.has_value()) << made.output;

    struct stat info
    {
    };
    ASSERT_EQ (::stat (path (keyFile).toRawUTF8(), &info), 0);
    // The mask drops the file-type bits, leaving read and write for the owner only.
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    const auto payloadFile = scratch.dir.getChildFile ("payload.json"), list = scratch.dir.getChildFile ("list.json");
    ASSERT_TRUE (payloadFile.replaceWithText (juce::JSON::toString (goodPayload())));
    ASSERT_TRUE (run ({ tool, "sign", path (keyFile), path (payloadFile), path (list) }).ok);
    EXPECT_EQ (openManifest (list.loadFileAsString(), *publicKey, false).refusal, Refusal::None);

    // Never a list the plug-in would refuse, never over an existing key, never inside a work tree.
    ASSERT_TRUE (payloadFile.replaceWithText (juce::JSON::toString (goodPayload()).replace ("4294967296", "0")));
    // Deleted first, so the check below shows that the refused sign wrote nothing.
    ASSERT_TRUE (list.deleteFile());
    const auto refused = run ({ tool, "sign", path (keyFile), path (payloadFile), path (list) });
    EXPECT_FALSE (refused.ok);
    EXPECT_TRUE (refused.output.contains ("Tamberlo linux-x86_64: no size")) << refused.output;
    EXPECT_FALSE (list.exists());

    const auto secret = keyFile.loadFileAsString();
    EXPECT_FALSE (run ({ tool, "keygen", path (keyFile) }).ok);
    // A second keygen over an existing key fails and leaves the secret byte for byte as it was.
    EXPECT_EQ (keyFile.loadFileAsString(), secret);

    const auto repository = scratch.dir.getChildFile ("repository");
    // A .git folder is enough to mark the folder as a work tree.
    ASSERT_TRUE (repository.getChildFile (".git").createDirectory());
    const auto inRepository = repository.getChildFile ("keys/update.key");
    EXPECT_FALSE (run ({ tool, "keygen", path (inRepository) }).ok);
    EXPECT_FALSE (inRepository.exists());
}
