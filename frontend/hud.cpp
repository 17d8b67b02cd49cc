#include "frontend/hud.h"

#include "engine/gl.h"

void hud_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1)
{
    // The rectangle is a flat colour: a texture left bound by the caller must not tint it.
    GLboolean textured = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, 0);
    glVertex3f(x1, y0, 0);
    glVertex3f(x1, y1, 0);
    glVertex3f(x0, y1, 0);
    glEnd();
    glDisable(GL_BLEND);
    if (textured)
        glEnable(GL_TEXTURE_2D);
}
