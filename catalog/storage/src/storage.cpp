// Catalog storage sources live beside this file.
