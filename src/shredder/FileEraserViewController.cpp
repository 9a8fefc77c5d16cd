#include "FileEraserViewController.h"

FileEraserViewController::FileEraserViewController(QWidget* parent) : ScreenPlaceholder(QStringLiteral("Erase Files"), parent) {}
