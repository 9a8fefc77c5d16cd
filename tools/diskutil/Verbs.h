#pragma once
#include <QStringList>
#include <QTextStream>

// The tool's verbs. Each returns the exit status: 0 on success, 1 on failure with the reason on
// err. Lines of progress go to out, as the platform's disk utility prints them.
namespace Verbs {
int run(const QStringList& args, QTextStream& out, QTextStream& err);
}
