#pragma once
// Registers the text component types with the template reader: "Text" and "RichText", with their
// authored fields (the Graphic fields m_Color, m_RaycastTarget, m_Material included). A font
// field ("m_Font") takes "" or null for the default font, a path as Font::Load reads it
// ("container/entry" or a file), or an asset reference {"bundle", "asset"}. Safe to call more
// than once.
namespace engine {

void RegisterUITextComponents();

}  // namespace engine
