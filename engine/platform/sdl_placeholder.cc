// Empty until the SDL backends land.
