#include "InternetViewController.h"

InternetViewController::InternetViewController(QWidget* parent) : ScreenPlaceholder(QStringLiteral("Browser Cleaner"), parent) {}
