// SPDX-License-Identifier: Apache-2.0
// Running the built player_settings in a scratch folder of its own.
#pragma once

#include <string>
#include <vector>

#include "recording_system.h" // read_whole_file, write_whole_file

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
    std::string all() const { return out + err; }
};

// A fresh temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path(const std::string& name) const { return root_ + "/" + name; }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// Runs player_settings with these arguments; standard input is empty.
ToolRun run_tool(const ScratchFolder& folder, const std::vector<std::string>& arguments);

bool file_exists(const std::string& path);
