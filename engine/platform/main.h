// Process entry of the engine: parses the command line, sets up the backends (window or
// headless), creates the application through `makeApp`, runs the launch hook and the frame
// loop. Returns the process exit status.
//
//   int main(int argc, char** argv) {
//     return eng::runMain(argc, argv, [] { return std::make_unique<Game_App>(); },
//                         registerGame);
//   }
//
// Command line: [--headless] [--script FILE] [--frame WxH] [--banner PX] [--seed N]
//               [--store FILE] [--assets DIR]  (the runner's contract; see README)
//               [--null-render] [--record FILE] [--monkey EVENTS [--monkey-script FILE]]
//               [--fullscreen | --windowed] [--help] [--version] [--image-set 1|2]
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/app/application.h"

namespace eng {

int runMain(int argc, char** argv, const std::function<std::unique_ptr<Application>()>& makeApp,
            const std::function<void()>& registerGame);

// The asset folder when --assets is not given: "assets" beside the binary (the build
// folder), else the installed one at the same place relative to the binary as at install
// time (bin/../share/mallday/assets), so that a moved install tree still finds it.
std::string defaultAssetRoot(const std::string& exeDir);

}  // namespace eng
