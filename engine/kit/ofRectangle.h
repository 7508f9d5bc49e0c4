#pragma once
// An axis-aligned rectangle: top-left corner and size, in the y-down pixels of the kit.
struct ofRectangle {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float getRight() const { return x + width; }
    float getBottom() const { return y + height; }
};
