#pragma once
// Dear ImGui without a window or a renderer: a context with a display size and a built font
// atlas, frames run by the test with the mouse where it puts it.
#include <imgui.h>

#include <functional>

namespace halcyra::test {

class HeadlessImGui {
public:
    HeadlessImGui() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(3300, 600);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels;
        int width, height;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessImGui() { ImGui::DestroyContext(context); }

    // One frame with the mouse at `mouse`, button down or up; `draw` runs inside a fixed window
    // and gets the rectangle of the item it drew last.
    void frame(ImVec2 mouse, bool isDown, const std::function<void()>& draw) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = isDown;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(windowSize);
        ImGui::Begin("controls", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        draw();
        itemMin = ImGui::GetItemRectMin();
        itemMax = ImGui::GetItemRectMax();
        ImGui::End();
        ImGui::Render();
    }
    // A click at `mouse`: hover, press, release.
    void click(ImVec2 mouse, const std::function<void()>& draw) {
        frame(mouse, false, draw);
        frame(mouse, true, draw);
        frame(mouse, false, draw);
    }

    ImVec2 windowSize{3200, 300};
    ImVec2 itemMin, itemMax;

private:
    ImGuiContext* context;
};

}  // namespace halcyra::test
