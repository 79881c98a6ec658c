// The Standalone application on a real JACK server, as a Linux musician runs it: jackd on its dummy
// driver (no sound card needed), the application started with JACK chosen in its settings file, and a
// JACK client of the test's own that plays a burst through the application and records what comes back.
// The application opens a window: run under a display (xvfb-run, as the test scripts do).
#include <jack/jack.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string appName = SORVANE_PRODUCT_NAME;

template <typename Condition>
bool waitUntil (Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (20ms);
    }
    return true;
}

// A program the test starts, with the test's environment and its output written to a file. It is asked
// to quit when the test ends, and killed if it does not.
class Subprocess
{
public:
    Subprocess (std::vector<std::string> arguments, const fs::path& output)
    {
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, output.c_str(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~Subprocess()
    {
        if (!isRunning())
            return;
        kill (pid, SIGTERM);
        if (!waitUntil ([this] { return !isRunning(); }, 3000ms))
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool isRunning()
    {
        if (pid <= 0)
            return false;
        if (waitpid (pid, nullptr, WNOHANG) == 0)
            return true;
        pid = -1;
        return false;
    }

private:
    pid_t pid = -1;
};

// jackd on its dummy driver under a name of its own, so that no other server on the machine is
// touched; every JACK client this process starts (the application included) finds it by that name.
class DummyJackServer
{
public:
    explicit DummyJackServer (const fs::path& log)
        : name (nameForEveryClient()),
          // A client may be 2 s late before the server drops it (-t); the dummy driver runs at 48 kHz (-r)
          // in cycles of 256 frames (-p). Those options have no long names.
          server ({ "jackd", "--no-realtime", "--name", name, "-t", "2000", "-d", "dummy", "-r", "48000",
                    "-p", "256" },
                  log)
    {
    }

    // A client of the server once it answers, or nullptr.
    jack_client_t* connect (const char* clientName, std::chrono::milliseconds timeout)
    {
        // Refusals while the server starts are expected; libjack would print each.
        const auto reportError = jack_error_callback;
        jack_set_error_function ([] (const char*) {});
        jack_client_t* client = nullptr;
        waitUntil (
            [&]
            {
                client = jack_client_open (clientName, JackNoStartServer, nullptr);
                return client != nullptr || !server.isRunning();
            },
            timeout);
        jack_set_error_function (reportError);
        return client;
    }

private:
    static std::string nameForEveryClient()
    {
        const auto serverName = "sorvane-test-" + std::to_string (getpid());
        setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
        return serverName;
    }

    std::string name;
    Subprocess server;
};

// A home of the test's own, holding the application's settings: JACK as the audio device, the system
// ports (the dummy driver's) as its device, and the input unmuted (it starts muted against feedback).
// The programs' logs go there too.
class TestHome
{
public:
    TestHome() : home (fs::temp_directory_path() / ("sorvane-jack-test-" + std::to_string (getpid())))
    {
        fs::create_directories (home / ".config");
        std::ofstream (home / ".config" / (appName + ".settings"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<PROPERTIES>\n"
               "  <VALUE name=\"audioSetup\">\n"
               "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
               "audioInputDeviceName=\"system\"/>\n"
               "  </VALUE>\n"
               "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n"
               "</PROPERTIES>\n";
        setenv ("HOME", home.c_str(), 1);
    }

    ~TestHome() { fs::remove_all (home); }

    fs::path log (const std::string& program) const { return home / (program + ".log"); }

    std::string read (const fs::path& file) const
    {
        std::ifstream in (file);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

private:
    fs::path home;
};

// The test's two JACK clients: a player whose outputs feed the application and a recorder listening
// to its outputs (two clients, so that the graph has no cycle). Once started, the player plays a burst
// of noise into both channels and the recorder records until its buffer is full. Nothing is allocated
// or locked on JACK's thread.
class Probe
{
public:
    Probe (jack_client_t* playerClient, jack_client_t* recorderClient, double burstSeconds,
           double recordSeconds)
        : player (playerClient), recorder (recorderClient), sampleRate ((int) jack_get_sample_rate (player)),
          burstFrames ((int) (burstSeconds * sampleRate)),
          recorded (2, std::vector<float> ((size_t) (recordSeconds * sampleRate)))
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto name = "channel_" + std::to_string (ch + 1);
            feeds[ch] =
                jack_port_register (player, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            listens[ch] =
                jack_port_register (recorder, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        }
        jack_set_process_callback (player, playCallback, this);
        jack_set_process_callback (recorder, recordCallback, this);
        jack_activate (player);
        jack_activate (recorder);
    }

    ~Probe()
    {
        jack_client_close (player);
        jack_client_close (recorder);
    }

    // Feeds the application's inputs and listens to its outputs.
    bool connectTo (const std::string& app)
    {
        bool connected = true;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto suffix = std::to_string (ch + 1);
            connected =
                connected &&
                jack_connect (player, jack_port_name (feeds[ch]), (app + ":in_" + suffix).c_str()) == 0 &&
                jack_connect (recorder, (app + ":out_" + suffix).c_str(), jack_port_name (listens[ch])) == 0;
        }
        return connected;
    }

    void start() { started.store (true, std::memory_order_release); }
    bool isDone() const { return framesRecorded.load (std::memory_order_acquire) == capacity(); }

    // Root mean square of both channels between two times, in seconds from the start of the burst.
    float rms (double fromSeconds, double toSeconds) const
    {
        const auto from = (size_t) (fromSeconds * sampleRate), to = (size_t) (toSeconds * sampleRate);
        double sum = 0.0;
        for (const auto& channel : recorded)
            for (size_t i = from; i < to; ++i)
                sum += (double) channel[i] * channel[i];
        return (float) std::sqrt (sum / (2.0 * (double) (to - from)));
    }

    bool allFinite() const
    {
        for (const auto& channel : recorded)
            for (float sample : channel)
                if (!std::isfinite (sample))
                    return false;
        return true;
    }

    double burstSeconds() const { return (double) burstFrames / sampleRate; }
    double recordedSeconds() const { return (double) capacity() / sampleRate; }

private:
    static int playCallback (jack_nframes_t numFrames, void* self)
    {
        static_cast<Probe*> (self)->play ((int) numFrames);
        return 0;
    }

    static int recordCallback (jack_nframes_t numFrames, void* self)
    {
        static_cast<Probe*> (self)->record ((int) numFrames);
        return 0;
    }

    void play (int numFrames)
    {
        float* out[2] = { static_cast<float*> (jack_port_get_buffer (feeds[0], (jack_nframes_t) numFrames)),
                          static_cast<float*> (jack_port_get_buffer (feeds[1], (jack_nframes_t) numFrames)) };
        const bool playing = started.load (std::memory_order_acquire);
        for (int i = 0; i < numFrames; ++i)
        {
            const bool inBurst = playing && framesPlayed++ < burstFrames;
            for (auto* channel : out)
                channel[i] = inBurst ? nextNoise() : 0.0f;
        }
    }

    void record (int numFrames)
    {
        if (!started.load (std::memory_order_acquire))
            return;

        const auto frame = (size_t) framesRecorded.load (std::memory_order_relaxed);
        const auto n = std::min ((size_t) numFrames, (size_t) capacity() - frame);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* in =
                static_cast<const float*> (jack_port_get_buffer (listens[ch], (jack_nframes_t) numFrames));
            std::copy (in, in + n, recorded[(size_t) ch].begin() + (std::ptrdiff_t) frame);
        }
        framesRecorded.store ((int) (frame + n), std::memory_order_release);
    }

    int capacity() const { return (int) recorded[0].size(); }

    // Uniform noise in [-0.5, 0.5).
    float nextNoise()
    {
        noiseState = noiseState * 1664525u + 1013904223u;
        return (float) (noiseState >> 8) / 16777216.0f - 0.5f;
    }

    jack_client_t* player;
    jack_client_t* recorder;
    const int sampleRate, burstFrames;
    jack_port_t* feeds[2] {};
    jack_port_t* listens[2] {};
    std::atomic<bool> started { false };
    // The player's, then the recorder's, each on its own client's thread.
    int framesPlayed = 0;
    std::uint32_t noiseState = 1;
    std::vector<std::vector<float>> recorded;
    std::atomic<int> framesRecorded { 0 };
};

bool hasConnection (jack_client_t* client, const std::string& port, const std::string& other)
{
    auto* handle = jack_port_by_name (client, port.c_str());
    return handle != nullptr && jack_port_connected_to (handle, other.c_str());
}
} // namespace

class StandaloneOnJack : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "jackd:\n"
                      << home.read (home.log ("jackd")) << "\nthe application:\n"
                      << home.read (home.log ("app")) << "\n";
    }

    TestHome home;
    DummyJackServer server { home.log ("jackd") };
};

TEST_F (StandaloneOnJack, ItsPortsAppearOnTheServerAndItPlaysTheHall)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the application opens a window: run under xvfb-run";

    auto* client = server.connect ("sorvane-player", 5000ms);
    ASSERT_NE (client, nullptr) << "jackd did not start (Debian's jackd2 provides it)";
    Probe probe (client, server.connect ("sorvane-recorder", 1000ms), 0.25, 1.5);

    Subprocess app ({ SORVANE_STANDALONE_APP }, home.log ("app"));
    ASSERT_TRUE (app.isRunning());

    // JACK's device in JUCE names its ports in_N and out_N and connects them to the device chosen in the
    // settings, here the server's own system ports.
    const auto connectedToSystem = [&]
    {
        for (const auto* n : { "1", "2" })
            if (!hasConnection (client, appName + ":in_" + n, std::string ("system:capture_") + n) ||
                !hasConnection (client, appName + ":out_" + n, std::string ("system:playback_") + n))
                return false;
        return true;
    };
    ASSERT_TRUE (waitUntil (connectedToSystem, 15000ms)) << "the application's ports did not appear";

    ASSERT_TRUE (probe.connectTo (appName));
    probe.start();
    ASSERT_TRUE (waitUntil ([&] { return probe.isDone(); }, 10000ms)) << "the server stopped running";

    EXPECT_TRUE (probe.allFinite());
    EXPECT_GT (probe.rms (0.0, probe.burstSeconds()), 1.0e-2f) << "nothing came back during the burst";
    // The input is silent from here on: only a reverb's hall (2.5 s by default) can still sound.
    EXPECT_GT (probe.rms (probe.burstSeconds() + 0.25, probe.recordedSeconds()), 1.0e-3f)
        << "no hall after the burst";
}
