#pragma once

#include <string>

/// Writes pictures of the starter window in its telling states at 1440 x 880
/// and 1024 x 700, and of the standalone workspace-setup root, into
/// `folder` (ending in '/'). Needs an X screen that holds 1440 x 880; on a
/// smaller one it says so and writes none.
void writeStarterPictures(const std::string& folder);

/// The screen's pixels over (x, y, width, height), which must lie on the
/// screen, into the PNG file `path` (written with ImageMagick's convert):
/// what a window shows together with the toolkit windows laid over its
/// panels. False when it could not.
bool writeScreenArea(const std::string& path, int x, int y, int width, int height);
