/*
 * Builds the Erase Hard Drive confirmation from the shared WipeConfirmDialog, supplying only its
 * title and warning text.
 */
#include "MakeSureWipeDiskViewController.h"

MakeSureWipeDiskViewController::MakeSureWipeDiskViewController(QWidget* parent)
    : WipeConfirmDialog(QStringLiteral("Erase Hard Drive"),
                        QStringLiteral("The selected hard drive will be reformatted and all of its data erased. "
                                       "Erased data cannot be recovered. Do you want to continue?"),
                        parent) {}
