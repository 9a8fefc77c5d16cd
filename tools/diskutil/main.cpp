/*
 * Hands the command line, without the program's own name, to Verbs::run; its result becomes the
 * exit status.
 */
#include "Verbs.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout), err(stderr);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return Verbs::run(args, out, err);
}
