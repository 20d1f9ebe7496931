#pragma once

#include <QString>
#include <memory>

class TZQConnector;

// An update object for a program in AFolder that finds nothing to do at start: the updater lies beside the
// program and the hourly check of the download list has just run. Window tests use it, so that the start-up
// check neither touches the build folder nor asks a download server.
std::unique_ptr<TZQConnector> MakeSettledConnector(const QString& AFolder);
