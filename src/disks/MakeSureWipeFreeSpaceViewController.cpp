/*
 * Builds the Erase Free Space confirmation from the shared WipeConfirmDialog; its warning says
 * only free space is overwritten and the files are kept.
 */
#include "MakeSureWipeFreeSpaceViewController.h"

MakeSureWipeFreeSpaceViewController::MakeSureWipeFreeSpaceViewController(QWidget* parent)
    : WipeConfirmDialog(QStringLiteral("Erase Free Space"),
                        QStringLiteral("The free space of the selected hard drive will be overwritten, so that "
                                       "deleted and lost data cannot be recovered. The files on it are kept. "
                                       "Do you want to continue?"),
                        parent) {}
