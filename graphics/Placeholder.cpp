// Replaced as the graphics jobs land.
