// The presenter on an exchange the test fills itself (no engine): a frame shrunk eight times is
// box-filtered instead of aliasing, and the frame's top row lands at the top of the target.
// epoxy comes before any Qt GL header; the test's own GL calls go through epoxy.
#include <epoxy/gl.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtTest>
#include <vector>

#include "app/views/FramePresenter.h"
#include "engine/core/FrameExchange.h"
#include "tests/app/UiTestSupport.h"

namespace {

// An RGBA8 texture, white where isWhite(x, y) says so and black elsewhere; row 0 is the top row.
GLuint makeTexture(int width, int height, const std::function<bool(int x, int y)>& isWhite) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t level = isWhite(x, y) ? 255 : 0;
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = p[1] = p[2] = level;
            p[3] = 255;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace

class FramePresenterTest : public QObject {
    Q_OBJECT
    QOffscreenSurface surface;
    QOpenGLContext context;
    GLuint framebuffer = 0, target = 0;

    // Publishes the texture as the exchange's newest frame and draws it into the 100 x 60 target.
    std::vector<uint8_t> present(GLuint texture) {
        FrameExchange exchange;
        std::array<GLuint, FrameExchange::kSlots> textures{};
        textures.fill(texture);
        exchange.setSlotTextures(textures);
        const FrameExchange::WriteSlot slot = exchange.acquireWriteSlot();
        exchange.publish(slot.slot, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));

        FramePresenter presenter;
        presenter.initPresenter();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        presenter.setViewport(0, 0, 100, 60);
        bool isNew = false;
        const bool isDrawn = presenter.drawFrame(&exchange, StageMonitor, 1.0f, 0.0f, &isNew);
        std::vector<uint8_t> pixels;
        if (isDrawn && isNew) {  // else empty: the published frame was not drawn
            pixels.resize(100 * 60 * 4);
            glReadPixels(0, 0, 100, 60, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        for (GLsync fence : exchange.takeAllFences()) glDeleteSync(fence);
        presenter.releasePresenter();
        return pixels;
    }
    static int level(const std::vector<uint8_t>& pixels, int x, int glRow) { return pixels[(glRow * 100 + x) * 4]; }

private slots:
    void initTestCase() {
        surface.create();
        context.setShareContext(QOpenGLContext::globalShareContext());
        QVERIFY(context.create());
        QVERIFY(context.makeCurrent(&surface));
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 100, 60, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    }

    void shrunkFramesAreBoxFiltered() {
        // Stripes three texels wide at one eighth of the size: a single lookup per pixel lands on
        // pure black or pure white; the filter averages the pixel's eight texels (3 to 5 of them white).
        const GLuint stripes = makeTexture(800, 480, [](int x, int) { return x / 3 % 2 == 0; });
        const std::vector<uint8_t> pixels = present(stripes);
        QVERIFY(!pixels.empty());
        int lowest = 255, highest = 0;
        for (int x = 2; x < 98; ++x) {
            lowest = std::min(lowest, level(pixels, x, 30));
            highest = std::max(highest, level(pixels, x, 30));
        }
        QVERIFY2(lowest >= 80 && highest <= 176, qPrintable(QString("levels %1..%2").arg(lowest).arg(highest)));
        glDeleteTextures(1, &stripes);
    }

    void topRowLandsAtTheTop() {
        // Row 0 of the frame is its top row: white top half, black bottom half.
        const GLuint halves = makeTexture(100, 60, [](int, int y) { return y < 30; });
        const std::vector<uint8_t> pixels = present(halves);
        QVERIFY(!pixels.empty());
        QCOMPARE(level(pixels, 50, 59), 255);  // GL row 59 is the top of the target
        QCOMPARE(level(pixels, 50, 0), 0);
        glDeleteTextures(1, &halves);
    }

    void cleanupTestCase() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        context.doneCurrent();
    }
};

int main(int argc, char** argv) {
    halcyra::uitest::useSharedCoreProfile();
    QGuiApplication app(argc, argv);
    FramePresenterTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "FramePresenterTest.moc"
