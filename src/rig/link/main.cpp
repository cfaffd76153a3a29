// varkona-link: talks to a running Varkona over its program link.
//
//   varkona-link request TOPIC ITEM        prints the value
//   varkona-link poke TOPIC ITEM VALUE     sets it
//   varkona-link advise TOPIC ITEM         prints each new value until interrupted
//   varkona-link topics                    lists the topics offered
//
// Options before the command: --socket PATH, or --tcp PORT (127.0.0.1).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/AppPaths.h"
#include "rig/LinkClient.h"
#include "rig/LinkServer.h"
#include "varkona/Version.h"

namespace {

// Exit codes: 1 when the link or a command on it failed, 2 when the command line was wrong.
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* out) {
    std::fputs(
        "usage: varkona-link [--socket PATH | --tcp PORT] COMMAND\n"
        "       varkona-link --help | --version\n"
        "  request TOPIC ITEM       print the item's value\n"
        "  poke TOPIC ITEM VALUE    set the item's value\n"
        "  advise TOPIC ITEM        print each new value on its own line until interrupted\n"
        "  topics                   list the topics Varkona offers\n",
        out);
}

int Usage() {
    PrintUsage(stderr);
    return kExitUsage;
}

// Returns the exit code so that callers can report and leave in one statement.
int Fail(const varkona::LinkClient& client) {
    std::fprintf(stderr, "varkona-link: %s\n", client.LastError().c_str());
    return kExitError;
}

}  // namespace

// Works in three steps: leading options, then a check of the command and its argument count, then
// the connection. A mistyped command is therefore refused without Varkona having to run.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string socketPath;
    long tcpPort = -1;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        // An option given last, without its value, matches no branch here and ends the loop. It is
        // then taken for the command, which is unknown, and leads to the usage text.
        if (args[i] == "--socket" && i + 1 < args.size()) {
            socketPath = args[++i];
        } else if (args[i] == "--tcp" && i + 1 < args.size()) {
            char* end = nullptr;
            tcpPort = std::strtol(args[++i].c_str(), &end, 10);
            // The whole word must be a number from 1 to 65535: "80x" stops at the x, an empty word
            // gives 0, and 70000 is too large.
            if (*end != '\0' || tcpPort <= 0 || tcpPort > 65535) {
                return Usage();
            }
        } else if (args[i] == "--help" || args[i] == "-h") {
            PrintUsage(stdout);
            return 0;
        } else if (args[i] == "--version") {
            std::printf("varkona-link %s\n", VARKONA_VERSION);
            return 0;
        } else {
            break;
        }
    }
    // i stands at the first word that is not an option, so afterwards args[0] is the command.
    args.erase(args.begin(), args.begin() + static_cast<long>(i));
    if (args.empty()) {
        return Usage();
    }
    const std::string& command = args[0];
    // The number of words including the command itself: "poke CAT Khz 7074" has the 4 it needs,
    // "poke CAT Khz" only 3. 0 marks an unknown command.
    const std::size_t want = command == "request"  ? 3
                             : command == "poke"   ? 4
                             : command == "advise" ? 3
                             : command == "topics" ? 1
                                                   : 0;
    if (want == 0 || args.size() != want) {
        return Usage();
    }

    varkona::LinkClient client;
    // tcpPort is still -1 unless --tcp was given; when both options are present, TCP is used and
    // the socket path is ignored.
    if (tcpPort > 0) {
        if (!client.ConnectTcp(static_cast<std::uint16_t>(tcpPort))) {
            return Fail(client);
        }
    } else {
        // The socket is looked for in the order option, environment variable, runtime folder. An
        // empty value counts as not given in the first two.
        if (socketPath.empty()) {
            if (const char* env = std::getenv(varkona::kLinkSocketEnv); env != nullptr && *env) {
                socketPath = env;
            } else if (auto dir = varkona::RuntimeDir()) {
                socketPath = (*dir / varkona::kLinkSocketName).string();
            } else {
                std::fputs("varkona-link: no runtime folder to find Varkona in\n", stderr);
                return kExitError;
            }
        }
        if (!client.ConnectUnix(socketPath)) {
            return Fail(client);
        }
    }

    if (command == "request") {
        std::string value;
        if (!client.Request(args[1], args[2], value)) {
            return Fail(client);
        }
        std::printf("%s\n", value.c_str());
        return 0;
    }
    if (command == "poke") {
        return client.Poke(args[1], args[2], args[3]) ? 0 : Fail(client);
    }
    if (command == "topics") {
        std::vector<std::pair<std::string, std::string>> pairs;
        if (!client.Topics(pairs)) {
            return Fail(client);
        }
        // Only the topic of each pair is printed, so a topic offered by two services would appear
        // twice.
        for (const auto& [service, topic] : pairs) {
            std::printf("%s\n", topic.c_str());
        }
        return 0;
    }
    // advise
    if (!client.Advise(args[1], args[2])) {
        return Fail(client);
    }
    // Runs until the link fails or a signal ends the process; there is no successful exit from
    // here.
    for (;;) {
        auto event = client.NextEvent(-1);
        if (!event) {
            return Fail(client);  // the link dropped
        }
        std::printf("%s\n", event->value.c_str());
        // Output to a pipe or file is buffered in blocks, so without the flush a reader would see
        // new values late.
        std::fflush(stdout);
    }
}
