// Ctrl-C and SIGTERM sent to a running kwt7, as a terminal or a job runner sends them.

#include "CliProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kwt7test;

extern char** environ;

namespace
{
// kwt7 started with the two signals at their defaults whatever this process does with them, and
// its standard error in a pipe.
struct Started
{
    pid_t pid = -1;
    int errors = -1;
};

Started start (const juce::StringArray& args)
{
    juce::StringArray command { KWT7_CLI };
    command.addArray (args);
    std::vector<std::string> strings;
    for (const auto& a : command)
        strings.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    int pipe[2];
    if (::pipe (pipe) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipe[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t none, stops;
    sigemptyset (&none);
    sigemptyset (&stops);
    sigaddset (&stops, SIGINT);
    sigaddset (&stops, SIGTERM);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &stops);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    Started started;
    if (posix_spawn (&started.pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        started.pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    close (pipe[1]);
    started.errors = pipe[0];
    return started;
}

// Waits for kwt7 to end; its exit status (-1 when a signal ended it) and standard error.
std::pair<int, juce::String> finish (const Started& started)
{
    juce::MemoryOutputStream text;
    char chunk[256];
    for (ssize_t n; (n = read (started.errors, chunk, sizeof (chunk))) > 0;)
        text.write (chunk, (size_t) n);
    close (started.errors);
    int status = 0;
    waitpid (started.pid, &status, 0);
    return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, text.toString().trim() };
}

// Polls until the condition holds; false after 60 s.
bool waitFor (const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// Every name in the folder, hidden ones too, sorted and joined by spaces.
juce::String namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names.joinIntoString (" ");
}

const auto tone = [] (juce::int64 i, int) { return 0.5f * (float) std::sin (0.05 * (double) i); };
} // namespace

// A batch stopped while its second file renders keeps the first, complete, and leaves no
// temporary file; the status is the shell's for the signal.
TEST_F (CliTest, AStoppedBatchKeepsFinishedFilesAndLeavesNoTemporaryFile)
{
    const auto in = folder.getChildFile ("in"), out = folder.getChildFile ("out");
    in.createDirectory();
    out.createDirectory();
    const int shortFrames = 4800;
    ASSERT_TRUE (writeSound (in.getChildFile ("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, shortFrames, tone));
    for (const char* name : { "b.wav", "c.wav" })
        ASSERT_TRUE (writeSound (in.getChildFile (name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000 * 60, tone));

    for (const int signal : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (signal == SIGINT ? "SIGINT" : "SIGTERM");
        out.deleteRecursively();
        out.createDirectory();
        const auto kwt7 =
            start ({ "render", in.getChildFile ("a.wav").getFullPathName(), in.getChildFile ("b.wav").getFullPathName(),
                     in.getChildFile ("c.wav").getFullPathName(), out.getFullPathName(), "-j", "1" });
        ASSERT_GT (kwt7.pid, 0);
        // a.wav is written and b.wav's temporary file started.
        const bool running = waitFor (
            [&]
            {
                const auto names = namesIn (out);
                return names.startsWith (".b_temp") && names.endsWith (" a.wav");
            });
        kill (kwt7.pid, signal);
        const auto [status, errors] = finish (kwt7);
        ASSERT_TRUE (running) << namesIn (out);

        EXPECT_EQ (status, 128 + signal);
        EXPECT_EQ (errors, "You stopped the batch; 1 of its 3 files was finished and kept, and no other output was "
                           "written.");
        EXPECT_EQ (namesIn (out), "a.wav");
        SF_INFO info {};
        if (auto* written = sf_open (out.getChildFile ("a.wav").getFullPathName().toRawUTF8(), SFM_READ, &info))
            sf_close (written);
        EXPECT_EQ (info.frames, shortFrames);
    }
}

TEST_F (CliTest, AStoppedRenderLeavesNothing)
{
    const auto input = folder.getChildFile ("long.wav");
    ASSERT_TRUE (writeSound (input, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000 * 60, tone));
    const auto out = folder.getChildFile ("out");
    out.createDirectory();

    const auto kwt7 = start ({ "render", input.getFullPathName(), out.getChildFile ("long.flac").getFullPathName(),
                               "--target-lufs", "-14" });
    ASSERT_GT (kwt7.pid, 0);
    const bool running = waitFor ([&] { return namesIn (out).isNotEmpty(); });
    kill (kwt7.pid, SIGTERM);
    const auto [status, errors] = finish (kwt7);
    ASSERT_TRUE (running);

    EXPECT_EQ (status, 128 + SIGTERM);
    EXPECT_EQ (errors, "You stopped the render; its output was not written.");
    EXPECT_EQ (namesIn (out), "");
}
