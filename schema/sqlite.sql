-- Schema of a new journal database. Run once on a new, empty database file.
-- The yearly tables (inquiriesYYYY, documentsYYYY, attachmentsYYYY) are created by the
-- program when it first opens a year; the view inquiries_all is redefined then over all of
-- them. Column order matters: several tables are read by column position.

PRAGMA foreign_keys = OFF;
BEGIN TRANSACTION;

CREATE TABLE settings (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  name varchar(50) NOT NULL UNIQUE,
  value varchar(500)
);

CREATE TABLE v_user (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  user_name varchar(255) NOT NULL,
  password varchar(255) NOT NULL DEFAULT '',
  access smallint NOT NULL DEFAULT 3,
  department varchar(255),
  position varchar(255),
  phone varchar(50),
  hidden smallint NOT NULL DEFAULT 0
);

CREATE TABLE v_topic (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  topic_name varchar(255) NOT NULL,
  default_content varchar(500)
);

CREATE TABLE v_inqtype (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  name varchar(100) NOT NULL,
  due_default integer NOT NULL DEFAULT 30,
  suffix varchar(20) DEFAULT '',
  based_on smallint NOT NULL DEFAULT 1,
  topic_default integer NOT NULL DEFAULT 0,
  prefix varchar(20) DEFAULT '',
  description varchar(255),
  own_numeration smallint NOT NULL DEFAULT 1,
  due_warn integer NOT NULL DEFAULT 5,
  num_editable smallint NOT NULL DEFAULT 0
);

CREATE TABLE v_status (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  status_name varchar(255) NOT NULL,
  legal smallint NOT NULL DEFAULT 0
);

CREATE TABLE v_source (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  source_name varchar(255) NOT NULL
);

CREATE TABLE v_result (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  result_name varchar(255) NOT NULL,
  ord integer NOT NULL DEFAULT 0
);

CREATE TABLE v_sentby (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  sentby_name varchar(255) NOT NULL
);

CREATE TABLE organisations (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  name varchar(255) NOT NULL,
  address varchar(255),
  status integer NOT NULL DEFAULT 2,
  count integer NOT NULL DEFAULT 0,
  contact varchar(255),
  division_code varchar(25)
);

CREATE TABLE templates (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  template_name varchar(255) NOT NULL,
  topic_id integer NOT NULL DEFAULT 0,
  result_id integer NOT NULL DEFAULT 0,
  rtf_data blob
);

CREATE TABLE a_templates (
  id integer PRIMARY KEY AUTOINCREMENT NOT NULL,
  name varchar(255) NOT NULL,
  topic_id integer NOT NULL DEFAULT 0,
  rtf_data blob
);

-- The union of all yearly inquiries tables; without any year yet it has their columns
-- and no rows.
CREATE VIEW inquiries_all AS SELECT
  NULL AS id,
  NULL AS reg_id,
  NULL AS reg_date,
  NULL AS inquiry_type,
  NULL AS source_id,
  NULL AS subject,
  NULL AS year_birth,
  NULL AS topic_id,
  NULL AS content,
  NULL AS declarant,
  NULL AS declarant_contact,
  NULL AS status_id,
  NULL AS out_num,
  NULL AS out_date,
  NULL AS address,
  NULL AS phone,
  NULL AS notes,
  NULL AS control,
  NULL AS due_days,
  NULL AS result_id,
  NULL AS result_date,
  NULL AS user_id,
  NULL AS sentby_id,
  NULL AS price,
  NULL AS docs_count,
  NULL AS used_count,
  NULL AS copies_count,
  NULL AS lists_count,
  NULL AS registar_id,
  NULL AS count,
  NULL AS notified,
  NULL AS template_id,
  NULL AS prepaid,
  NULL AS due_date,
  NULL AS web_id,
  NULL AS state_part,
  NULL AS division_code,
  NULL AS ex_note
WHERE 0;

-- Settings read at start.
INSERT INTO settings (name, value) VALUES ('establishment', 'Муниципальный архив города Заречного');
INSERT INTO settings (name, value) VALUES ('director_name', 'Соколова Ирина Викторовна');
INSERT INTO settings (name, value) VALUES ('director_pos', 'Директор архива');
INSERT INTO settings (name, value) VALUES ('auto_login', '0');

-- The program's administrator (id 1) with an empty password: set one in the users editor.
INSERT INTO v_user (id, user_name, password, access, department, position, phone, hidden)
VALUES (1, 'Администратор', '', 4, 'исполнения запросов', 'главный специалист', '', 0);

INSERT INTO v_topic (id, topic_name, default_content) VALUES
  (1, 'Подтверждение трудового стажа', 'Подтверждение трудового стажа за период с ... по ... в организации ...'),
  (2, 'Подтверждение заработной платы', 'Сведения о заработной плате за период с ... по ...'),
  (3, 'Об образовании', 'Подтверждение факта обучения в учебном заведении ... в период ...'),
  (4, 'О награждении', 'Подтверждение факта награждения ...'),
  (5, 'О рождении, браке, смерти', 'Сведения о регистрации акта гражданского состояния ...'),
  (6, 'О предоставлении земельного участка', 'Копия решения о предоставлении земельного участка по адресу ...'),
  (7, 'Об имущественных правах', 'Копии документов о праве собственности на ...'),
  (8, 'По истории организаций и населённых пунктов', 'Сведения по истории ...'),
  (9, 'Генеалогический', 'Сведения о предках заявителя ...'),
  (10, 'Прочее', NULL);

INSERT INTO v_inqtype (id, name, due_default, suffix, based_on, topic_default, prefix, description,
                       own_numeration, due_warn, num_editable) VALUES
  (1, 'Социально-правовой', 30, '', 1, 1, 'С', 'Запросы граждан социально-правового характера', 1, 5, 0),
  (2, 'Тематический', 30, '', 2, 8, 'Т', 'Тематические запросы организаций и граждан', 1, 5, 0),
  (3, 'Генеалогический', 30, '', 1, 9, 'Г', 'Генеалогические запросы', 0, 7, 0),
  (4, 'Имущественный', 30, '', 2, 7, 'И', 'Запросы об имущественных правах', 0, 5, 0),
  (5, 'Из органов власти', 15, '', 2, 0, 'В', 'Запросы органов государственной власти и местного самоуправления', 1, 3, 0);

INSERT INTO v_status (id, status_name, legal) VALUES
  (1, 'Гражданин', 0),
  (2, 'Организация', 1),
  (3, 'Орган государственной власти', 1),
  (4, 'Орган местного самоуправления', 1),
  (5, 'Социальный фонд', 1),
  (6, 'Суд', 1),
  (7, 'МФЦ', 1);

INSERT INTO v_source (id, source_name) VALUES
  (1, 'Лично'),
  (2, 'Почтой'),
  (3, 'Электронной почтой'),
  (4, 'Через МФЦ'),
  (5, 'Через портал госуслуг'),
  (6, 'По системе межведомственного взаимодействия'),
  (7, 'Из другого архива');

-- Ids 1 to 8 carry fixed meanings that the reports count.
INSERT INTO v_result (id, result_name, ord) VALUES
  (1, 'Положительный', 1),
  (2, 'Отрицательный', 2),
  (3, 'Промежуточный', 3),
  (4, 'Нет документов', 4),
  (5, 'Запрос уточнения', 5),
  (6, 'Консультация', 6),
  (7, 'Отказ', 7),
  (8, 'Переадресован', 8);

INSERT INTO v_sentby (id, sentby_name) VALUES
  (1, 'на руки'),
  (2, 'письмом'),
  (3, 'заказным письмом'),
  (4, 'электронной почтой'),
  (5, 'по факсу'),
  (6, 'в электронном виде'),
  (7, 'через МФЦ'),
  (8, 'другое');

INSERT INTO organisations (name, address, status, count, contact, division_code) VALUES
  ('Клиентская служба Социального фонда в г. Заречном', 'ул. Ленина, д. 12, г. Заречный', 5, 0, NULL, '042-015'),
  ('Заречный городской суд', 'ул. Садовая, д. 3, г. Заречный', 6, 0, NULL, NULL),
  ('Администрация города Заречного', 'пл. Победы, д. 1, г. Заречный', 4, 0, NULL, NULL),
  ('Многофункциональный центр г. Заречного', 'ул. Мира, д. 25, г. Заречный', 7, 0, NULL, NULL),
  ('Управление Росреестра, Заречный отдел', 'ул. Кирова, д. 8, г. Заречный', 3, 0, NULL, NULL),
  ('ООО «Заречный машиностроительный завод»', 'ул. Заводская, д. 1, г. Заречный', 2, 0, NULL, NULL);

COMMIT;
