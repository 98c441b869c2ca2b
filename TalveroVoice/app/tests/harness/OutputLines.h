#pragma once
// A helper program the harness starts on a desktop (the harness's neutral
// environment with the desktop's over it) whose standard output is read line by
// line on a thread of its own, each line handed to the caller there (without
// its newline). Stopping the program, when the object goes, ends its output
// and then the reader. The process itself is for the main thread only.
#include "ChildProcess.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

class Desktop;

class OutputLines {
public:
    // Starts `program` as ChildProcess does, its standard error to /dev/null;
    // `line` is called on the reader thread, once a line, in order.
    OutputLines(const std::string& program, const std::string& name, const std::vector<std::string>& arguments,
                const Desktop& desktop, std::function<void(const std::string&)> line);
    ~OutputLines();
    OutputLines(const OutputLines&) = delete;
    OutputLines& operator=(const OutputLines&) = delete;

    // Null when the pipe could not be made.
    ChildProcess* process() { return process_.get(); }

private:
    void read(const std::stop_token& stop);

    std::function<void(const std::string&)> line_;
    int output_ = -1;
    std::unique_ptr<ChildProcess> process_;
    std::jthread reader_;
};

}  // namespace apptest
